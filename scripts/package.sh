#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD_DIR]
# Builds into BUILD_DIR (default: build/) as scripts/build.sh does, then makes
# BUILD_DIR/tavro-coquille_<version>_amd64.deb and prints its path. The machine
# must be set up first (scripts/run.sh or scripts/test.sh does it, as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/build.sh" "$build"
# CPack names the package as Debian does; its log says which file it wrote.
log=$(cpack --config "$build/CPackConfig.cmake" -B "$build" 2>&1) || {
    echo "$log" >&2
    exit 1
}
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$log")
[ -f "$package" ] || { echo "$log" >&2; echo "cpack reported no package" >&2; exit 1; }
echo "$package"
