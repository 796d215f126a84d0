#!/usr/bin/env bash
# Renders every window headless (main window Single View, List View, find mode and an
# empty catalogue, configuration, scan, update, compare, about, the style and class
# editors, help) at the default size and, where the window can grow, maximised, into
# PNG files. The same run fails when a label's or button's text is cut.
#   scripts/screenshots.sh [folder]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-build/screenshots}")
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSDX_BENCH=OFF >/dev/null
cmake --build build -j "$jobs" --target test_shell_gui
mkdir -p "$out"
SDX_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
  build/tests/shell/test_shell_gui --gtest_filter='WindowScreenshots.*'
echo "screenshots in $out"
