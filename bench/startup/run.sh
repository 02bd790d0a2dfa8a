#!/usr/bin/env bash
# Builds the start-up benchmark and runs it under its own Xvfb:
#   bench/startup/run.sh [RUNS]     (default 10 runs of each program)
# BUILD_DIR names the build folder (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-10}

"$root/scripts/build.sh" "$build" >/dev/null

. "$root/scripts/xvfb.sh"
work=$(mktemp -d)
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The shell in its runnable layout, with a quiet stand-in server beside it.
mkdir -p "$work/app/binaires"
cp "$build/app/coquille" "$work/app/"
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/app/binaires/tavro-poste.exe"
chmod +x "$work/app/binaires/tavro-poste.exe"
cp "$build/bench/startup/bare_page" "$work/"

# Both programs keep their browser data in a home of their own, kept from run
# to run as a user's would be.
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

start_xvfb "$work"

"$build/bench/startup/startup_bench" "$runs" \
    coquille="$work/app/coquille" bare="$work/bare_page" 2>/dev/null
