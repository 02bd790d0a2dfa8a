#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: unit tests of each layer,
# end-to-end tests of the real program under Xvfb, a short fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

if [ "$(id -u)" = 0 ]; then "$root/scripts/install-deps.sh"; fi
"$root/scripts/build.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j2
"$root/scripts/fuzz.sh" 30
