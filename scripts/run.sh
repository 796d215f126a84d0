#!/usr/bin/env bash
# Installs what is missing, builds Sonduvex32, installs it into its program folder
# (~/.local/opt/sonduvex32, outside the build tree so the catalogue and the activity
# log survive a rebuild) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

prefix="${HOME}/.local/opt/sonduvex32"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDX_TESTS=OFF -DSDX_BENCH=OFF >/dev/null
cmake --build build/release
cmake --install build/release --prefix "$prefix" >/dev/null

# As an installer would: an empty catalogue when there is none; never overwritten.
if [[ ! -e "$prefix/Sonduvex.mdb" ]]; then
  "$prefix/sonduvex-cli" create-catalogue "$prefix/Sonduvex.mdb"
fi

exec "$prefix/sonduvex32"
