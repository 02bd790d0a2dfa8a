#!/usr/bin/env bash
# What the processes that keep the server's tree cost in memory: the guard
# is forked from the shell once its window is up, the keeper from the guard,
# and both share the shell's pages until the shell writes to them. Prints,
# for the guard, the keeper and the shell, the resident size, the
# proportional share and the private part, at start and after a while of the
# waiting page's animation:
#   bench/keeper/run.sh [SECONDS]     (default 60)
# BUILD_DIR names the build folder (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-60}

"$root/scripts/build.sh" "$build" >/dev/null

. "$root/scripts/xvfb.sh"
work=$(mktemp -d)
shell_pid=
cleanup() {
    [ -n "$shell_pid" ] && kill "$shell_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/app/binaires"
cp "$build/app/coquille" "$work/app/"
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/app/binaires/tavro-poste.exe"
chmod +x "$work/app/binaires/tavro-poste.exe"
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

start_xvfb "$work"
"$work/app/coquille" </dev/null >/dev/null 2>&1 &
shell_pid=$!

# The guard: the shell's child that runs the shell's own program; the keeper
# is the guard's child.
guard=
keeper=
for _ in $(seq 300); do
    for child in $(cat /proc/"$shell_pid"/task/*/children 2>/dev/null); do
        if [ "$(readlink /proc/"$child"/exe)" = "$work/app/coquille" ]; then
            guard=$child
            keeper=$(cat /proc/"$guard"/task/*/children 2>/dev/null | awk '{print $1}')
        fi
    done
    [ -n "$keeper" ] && break
    sleep 0.1
done
[ -n "$keeper" ] || { echo "no guard and keeper within 30 s" >&2; exit 1; }

report() {
    for who in guard:"$guard" keeper:"$keeper" shell:"$shell_pid"; do
        awk -v who="${who%%:*}" -v when="$1" '
            /^Rss:/ {rss = $2} /^Pss:/ {pss = $2}
            /^Private_(Clean|Dirty):/ {private += $2}
            END {printf "%-8s %-6s Rss %7d kB  Pss %7d kB  private %7d kB\n",
                 when, who, rss, pss, private}' /proc/"${who#*:}"/smaps_rollup
    done
}
sleep 2
report "start"
sleep "$seconds"
report "${seconds}s"
