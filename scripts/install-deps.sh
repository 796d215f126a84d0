#!/usr/bin/env bash
# Installs the Debian 12 packages Sonduvex32 needs to build, run and test, and only
# those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-svg-dev libqt6sql6-sqlite libsqlite3-dev
  # A catalogue on a PostgreSQL server: Qt SQL's driver for it (libpq comes with it).
  libqt6sql6-psql libpq-dev
  libfluidsynth-dev fluid-soundfont-gm
  libblkid-dev
  libicu-dev
  libxxhash-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)
if [[ "${1:-}" == "--test" ]]; then
  # Tests also build a sanitizer configuration, make small file system images and
  # validate the installed desktop entry, metainfo, MIME type, manual pages and shell
  # completions.
  packages+=(dosfstools e2fsprogs desktop-file-utils appstream groff-base shared-mime-info bash-completion zsh)
  # mido, a MIDI reader of its own, checks the music details of generated files.
  packages+=(python3-mido)
  # The server catalogue's tests run against a throw-away PostgreSQL cluster.
  packages+=(postgresql)
fi
if [[ "${1:-}" == "--package" ]]; then
  # Building the Debian package: its library dependencies and its check.
  packages+=(dpkg-dev fakeroot file lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
