#!/usr/bin/env bash
# Builds and runs the unit tests under AddressSanitizer with
# UndefinedBehaviorSanitizer, then those labelled "tsan" under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build.sh" "$root/build-asan" -DCOQUILLE_SANITIZE=address,undefined
ctest --test-dir "$root/build-asan" --output-on-failure -j2 -L unit

"$root/scripts/build.sh" "$root/build-tsan" -DCOQUILLE_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/build-tsan" --output-on-failure -j2 -L tsan
