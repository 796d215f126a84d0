#!/usr/bin/env bash
# Installs what is missing, builds Sonduvex32, installs it into its program folder
# (~/.local/opt/sonduvex32, outside the build tree so the catalogue and the activity
# log survive a rebuild) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

prefix="${HOME}/.local/opt/sonduvex32"
# The desktop entry, metainfo and icons go to the user's XDG data folder, where the
# desktop's application menu finds them; the manual page beside them.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDX_TESTS=OFF -DSDX_BENCH=OFF \
  -DSDX_DATADIR="$data_home" -DSDX_MANDIR="$data_home/man" >/dev/null
cmake --build build/release
cmake --install build/release --prefix "$prefix" >/dev/null

# Both programs on the user's PATH (~/.local/bin, which Debian's ~/.profile adds).
mkdir -p "$HOME/.local/bin"
ln -sfn "$prefix/sonduvex32" "$HOME/.local/bin/sonduvex32"
ln -sfn "$prefix/sonduvex-cli" "$HOME/.local/bin/sonduvex-cli"
# Refresh the desktop's entry cache where its tool exists; nothing depends on it.
command -v update-desktop-database >/dev/null && update-desktop-database "$data_home/applications" || true
# Likewise the MIME database, which learns the type of .rmi files from our package.
command -v update-mime-database >/dev/null && update-mime-database "$data_home/mime" >/dev/null 2>&1 || true

# As an installer would: an empty catalogue when there is none; never overwritten.
if [[ ! -e "$prefix/Sonduvex.mdb" ]]; then
  "$prefix/sonduvex-cli" create-catalogue "$prefix/Sonduvex.mdb"
fi

exec "$prefix/sonduvex32"
