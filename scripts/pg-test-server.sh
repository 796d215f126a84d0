#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests of the server catalogue.
#
#   pg-test-server.sh start STATE   makes and starts the cluster unless it runs already
#   pg-test-server.sh stop STATE    stops it and removes its folder
#   pg-test-server.sh halt STATE    stops the server and keeps the cluster (tests of a
#   pg-test-server.sh resume STATE  lost connection start it again at the same socket)
#
# STATE is a folder of the build. After start it holds "socket" (the folder of the
# server's Unix socket, the value for a location's host) or, when no server could be
# made, "unavailable" with the reason: the server tests then skip with that reason
# instead of failing. The cluster lives in a temporary folder, listens on its Unix
# socket only (no TCP port) and trusts local connections, except the role
# "sdx_password", which must give its password ("secret"), for the tests of
# PGPASSFILE and of wrong credentials.
#
# initdb refuses to run as root: as root the cluster is made and run by the user
# "nobody" (runuser), which owns the temporary folder.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state folder}
mkdir -p "$state"
state=$(cd "$state" && pwd)

find_bindir() {
  local dir
  if command -v pg_config >/dev/null 2>&1; then
    dir=$(pg_config --bindir 2>/dev/null || true)
    if [[ -x "$dir/initdb" && -x "$dir/pg_ctl" ]]; then
      echo "$dir"
      return
    fi
  fi
  # Debian keeps the server programs beside each other per major version.
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [[ -x "$dir/initdb" && -x "$dir/pg_ctl" ]]; then
      echo "$dir"
      return
    fi
  done
}

unavailable() {
  rm -f "$state/socket"
  echo "$*" >"$state/unavailable"
  echo "pg-test-server: $*; the server catalogue tests will be skipped" >&2
  exit 0
}

as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  as_owner=(runuser -u nobody --)
fi

stop_server() {
  if [[ -f "$state/socket" ]]; then
    # The socket's folder is the cluster's own temporary folder: removed only when it
    # is one this script made.
    local run
    run=$(cat "$state/socket")
    if [[ "$(basename "$run")" == sdx-pg.* && -d "$run/data" ]]; then
      "${as_owner[@]}" "$(cat "$state/bindir")/pg_ctl" -D "$run/data" -m fast -w stop >/dev/null 2>&1 || true
      rm -rf "$run"
    fi
  fi
  rm -f "$state/socket" "$state/unavailable" "$state/bindir"
}

case "$action" in
stop)
  stop_server
  exit 0
  ;;
halt | resume)
  run=$(cat "$state/socket")
  if [[ "$action" == halt ]]; then
    "${as_owner[@]}" "$(cat "$state/bindir")/pg_ctl" -D "$run/data" -m fast -w stop >/dev/null
  else
    "${as_owner[@]}" "$(cat "$state/bindir")/pg_ctl" -D "$run/data" -l "$run/server.log" -w -t 60 start >/dev/null
  fi
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop|halt|resume STATE" >&2
  exit 2
  ;;
esac

# Started already (ctest repeats a test, or runs the setup of each program's tests).
if [[ -f "$state/socket" ]]; then
  if "$(cat "$state/bindir")/pg_isready" -q -h "$(cat "$state/socket")" 2>/dev/null; then
    exit 0
  fi
  stop_server
fi
rm -f "$state/unavailable"

bindir=$(find_bindir)
[[ -n "$bindir" ]] || unavailable "no PostgreSQL server programs (initdb, pg_ctl) found; install Debian's postgresql"
if [[ $(id -u) -eq 0 ]] && ! command -v runuser >/dev/null 2>&1; then
  unavailable "running as root without runuser, and initdb refuses root"
fi

# In the temporary folder, or /tmp where its name is long: the path of a Unix socket
# may not be longer than about 100 bytes.
run=$(mktemp -d "${TMPDIR:-/tmp}/sdx-pg.XXXXXX")
if ((${#run} > 80)); then
  rmdir "$run"
  run=$(mktemp -d /tmp/sdx-pg.XXXXXX)
fi
chmod 755 "$run"
if [[ $(id -u) -eq 0 ]]; then
  chown nobody "$run" || unavailable "cannot give the server folder to the user nobody"
fi
socket="$run"

hba="$run/pg_hba.conf"
cat >"$hba" <<'EOF'
local all sdx_password scram-sha-256
local all all trust
EOF
chmod 644 "$hba"

if ! "${as_owner[@]}" "$bindir/initdb" -D "$run/data" -U sdx --auth=trust -E UTF8 --locale=C.UTF-8 \
  >"$run/initdb.log" 2>&1; then
  reason="initdb failed: $(tail -n 3 "$run/initdb.log" | tr '\n' ' ')"
  rm -rf "$run"
  unavailable "$reason"
fi
cat >>"$run/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$socket'
hba_file = '$hba'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
if ! "${as_owner[@]}" "$bindir/pg_ctl" -D "$run/data" -l "$run/server.log" -w -t 60 start >/dev/null 2>&1; then
  reason="the server did not start: $(tail -n 3 "$run/server.log" 2>/dev/null | tr '\n' ' ')"
  rm -rf "$run"
  unavailable "$reason"
fi
"$bindir/psql" -q -h "$socket" -U sdx -d postgres -v ON_ERROR_STOP=1 \
  -c "CREATE ROLE sdx_password LOGIN SUPERUSER PASSWORD 'secret'" >/dev/null
echo "$bindir" >"$state/bindir"
echo "$socket" >"$state/socket"
