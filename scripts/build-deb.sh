#!/usr/bin/env bash
# Builds the Debian package of Sonduvex32 (build/deb/sonduvex32_*.deb) and checks it
# with lintian. With --install it also installs the package with apt (as root or
# through sudo) and starts `sonduvex-cli --version` and `sonduvex32 --version` from
# /usr/bin as a check.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --package

cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDX_TESTS=OFF -DSDX_BENCH=OFF \
  -DSDX_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/deb
(cd build/deb && rm -f sonduvex32_*.deb && cpack -G DEB >/dev/null)
package=$(ls build/deb/sonduvex32_*.deb)
echo "Built $package"

# Errors fail the build; warnings are shown.
lintian --fail-on error --suppress-tags-from-file scripts/lintian-suppressions "$package"

if [[ "${1:-}" == "--install" ]]; then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "./$package"
  /usr/bin/sonduvex-cli --version
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/sonduvex32 --version
fi
