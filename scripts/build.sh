#!/usr/bin/env bash
# Configures and builds into a folder:
#   scripts/build.sh [BUILD_DIR] [CMAKE_ARGS...] [--target TARGET]...
# Every script builds its folder with this one configuration (warnings are
# errors), so that one command after another builds only what the first left
# out: a second configuration of the same folder would compile every file
# again. Without --target, everything is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
options=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
        targets+=(--target "$2")
        shift 2
    else
        options+=("$1")
        shift
    fi
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOQUILLE_WERROR=ON \
    "${options[@]}"
cmake --build "$build" "${targets[@]}"
