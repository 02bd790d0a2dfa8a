#!/usr/bin/env bash
# Builds and runs the unit tests under AddressSanitizer with
# UndefinedBehaviorSanitizer, then those labelled "tsan" under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Warnings stay warnings here: under the sanitizers' instrumentation, GCC's
# flow analysis warns of values the standard library's templates do set
# (-Wmaybe-uninitialized in std::regex); the normal build keeps them errors.
"$root/scripts/build.sh" "$root/build-asan" -DCOQUILLE_SANITIZE=address,undefined \
    -DCOQUILLE_WERROR=OFF
ctest --test-dir "$root/build-asan" --output-on-failure -j2 -L unit

"$root/scripts/build.sh" "$root/build-tsan" -DCOQUILLE_SANITIZE=thread -DCOQUILLE_WERROR=OFF
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/build-tsan" --output-on-failure -j2 -L tsan
