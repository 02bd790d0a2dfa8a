#!/usr/bin/env bash
# Sets up the machine, builds, and starts the program with the bundled server.
# With a display the program simply starts. Without one (a server, CI) it runs
# under Xvfb: screenshots of the window go into CAPTURES (default: captures/),
# then the window is closed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

if [ "$(id -u)" = 0 ]; then "$root/scripts/install-deps.sh"; fi
# The program and its server only: the test command builds the rest.
"$root/scripts/build.sh" "$build" --target coquille --target tavro-poste

app="$build/app/coquille"
# The stand-in server prepares its local database for this long before it
# announces its address, so that the waiting page shows, as on a first start.
export TAVRO_POSTE_PREPARATION_MS=${TAVRO_POSTE_PREPARATION_MS:-2000}
if [ -n "${DISPLAY:-}" ]; then
    exec "$app"
fi
exec "$root/scripts/headless-run.sh" "$app" "${CAPTURES:-$root/captures}"
