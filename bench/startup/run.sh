#!/usr/bin/env bash
# Builds the start-up benchmark and runs it under its own Xvfb:
#   bench/startup/run.sh [RUNS]     (default 10 runs of each program)
# BUILD_DIR names the build folder (default: build/).
#
# The programs, taking turns, each showing the waiting page in a 1280 x 800
# window at the screen's centre:
#   coquille            the shell
#   bare                a bare GTK + WebKitGTK program, with the shell's
#                       engine settings on a machine whose GL draws on the
#                       processor: the engine ready to composite the server's
#                       pages, the waiting page drawn without acceleration
#   bare-off            the same with the engine told before it starts that
#                       nothing is accelerated, as the shell starts on a
#                       machine without a usable GL driver (and started on
#                       every machine before it chose per machine)
#   bare-no-sandbox     the same as bare with the web process's sandbox off
#   bare-load-after-map the same asking for the page only once the window
#                       has mapped
#   chromium            Debian's Chromium in app mode on the page's file, with
#                       a new profile each run; installed here if missing
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-10}

if [ ! -x /usr/bin/chromium ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "Debian's chromium is not installed: run this once as root to install it" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium \
        >/dev/null || { apt-get update >/dev/null &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium \
            >/dev/null; }
fi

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
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/app/binaires/tavro-poste.exe"
chmod +x "$work/app/binaires/tavro-poste.exe"
cp "$build/app/coquille" "$work/app/"
cp "$build/bench/startup/bare_page" "$work/"
cp "$root/pages/index.html" "$work/"

# The shell and the bare program keep their browser data in a home of their
# own, kept from run to run as a user's would be: the shell finds its GL
# driver remembered after its first run, the warm-up.
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

start_xvfb "$work"

# Chromium's window where the others open theirs; no first-run dialogue, no
# bars or bubbles over the page (the unsupported-flag bar, translation), and
# none of the connections it makes to the network at start. Its sandbox needs
# a user other than root.
chromium="/usr/bin/chromium --app=file://$work/index.html --user-data-dir={profile}"
chromium+=" --window-size=1280,800 --window-position=320,140"
chromium+=" --no-first-run --no-default-browser-check --test-type --disable-features=Translate"
chromium+=" --disable-background-networking --disable-component-update --disable-sync"
chromium+=" --disable-quic"
if [ "$(id -u)" = 0 ]; then chromium+=" --no-sandbox"; fi

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/startup/startup_bench" "$runs" \
    coquille="$work/app/coquille" \
    bare="$work/bare_page" \
    bare-off="$work/bare_page --acceleration=off" \
    bare-no-sandbox="$work/bare_page --sandbox=off" \
    bare-load-after-map="$work/bare_page --load=after-map" \
    chromium="$chromium" 2>/dev/null
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
