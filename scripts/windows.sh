#!/usr/bin/env bash
# Cross-builds the Windows side with mingw-w64 into build-windows/ and runs
# its tests under Wine (as root on Debian 12, it installs what it needs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows

if [ "$(id -u)" = 0 ]; then "$root/scripts/install-deps.sh"; fi

# Wine quiet, with no Mono or Gecko installer looked for and no debugger
# started over a crash: a crashing test simply fails. The prefix (a Windows
# installation of some 700 MB) is made once and kept in the build folder.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winedbg.exe=d"
mkdir -p "$build"
# A server left behind by a run that was stopped would keep this one waiting.
wineserver -k >/dev/null 2>&1 || true
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w

# One Wine server for the whole run (without it every program started pays
# for a new one), and Wine's services started now, with their output away from
# the build's and the tests': a service that a test started would hold that
# test's output open, and CTest would wait for it.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCOQUILLE_WERROR=ON
cmake --build "$build"

# The same for Wine's desktop, kept open for the whole run (see
# tests/windows/desktop_keeper.cpp).
wine wineboot </dev/null >/dev/null 2>&1
wine "$build/tests/windows/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
ctest --test-dir "$build" --output-on-failure -j2
