#!/usr/bin/env bash
# Builds the bridge benchmark and runs it under an Xvfb of its own, then the
# floods of the real program (flood.py, with an Xvfb of its own):
#   bench/bridge/run.sh
# BUILD_DIR names the build folder (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "$build" >/dev/null

. "$root/scripts/xvfb.sh"
work=$(mktemp -d)
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Browser data in a home of its own.
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

start_xvfb "$work"

timeout 300 "$build/bench/bridge/bridge_bench" 2>/dev/null
"$root/bench/bridge/flood.py" "$build"
