#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as errors and
# runs every test; then builds and runs the same tests with AddressSanitizer and
# UndefinedBehaviorSanitizer. Set SDX_SKIP_SANITIZE=1 to run only the first pass.
# Every test runs three times in each pass, so that one that depends on timing fails
# here rather than on a user's machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test

jobs=$(nproc)

# The tests make their files below a temporary folder of this run alone, so that
# nothing else on the machine that tidies /tmp can take them away in mid-test.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/sonduvex-tests.XXXXXX")
# Open to every user as /tmp is (sticky): some tests read their files as another user.
chmod 1777 "$run_tmp"
trap 'rm -rf "$run_tmp" 2>/dev/null || true' EXIT
export TMPDIR="$run_tmp"

echo "== clang-format check"
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 2>/dev/null || true)
if ((${#sources[@]})); then
  clang-format --dry-run --Werror "${sources[@]}"
fi

echo "== build and test (warnings as errors)"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSDX_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-fail:3)

if [[ "${SDX_SKIP_SANITIZE:-0}" != "1" ]]; then
  echo "== build and test (address and undefined-behaviour sanitizers)"
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSDX_WERROR=ON -DSDX_SANITIZE=ON -DSDX_BENCH=OFF >/dev/null
  cmake --build build/asan -j "$jobs"
  (cd build/asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-fail:3)
fi
