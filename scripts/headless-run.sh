#!/usr/bin/env bash
# Runs the program where there is no display: headless-run.sh APP CAPTURES_DIR
# Starts its own Xvfb and a session bus of its own, as a desktop session has
# them, starts APP, waits for its window, saves screenshots of the window into
# CAPTURES_DIR (shortly after it maps, then about 1 s and 5 s later), closes
# the window as a user does, and reports how APP ended.
set -euo pipefail
app=$1
captures=$2
mkdir -p "$captures"

# Debian's interpreter has the X library the closing step needs.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

. "$(dirname "$0")/xvfb.sh"

work=$(mktemp -d)
app_pid=
bus_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
echo "Xvfb on display $DISPLAY"

# The program finds the accessibility bus through the session bus, as on a
# desktop (without one, the engine says "Can't connect to a11y bus"). The
# services the bus starts get this environment, the display with it; the
# bus's own messages go to a log.
dbus-daemon --session --fork --print-address=3 --print-pid=4 \
    3>"$work/bus-address" 4>"$work/bus-pid" 2>"$work/dbus.log"
bus_pid=$(head -n1 "$work/bus-pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

"$app" &
app_pid=$!

window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "no window appeared within 15 s" >&2
    exit 1
fi

capture() {
    import -window "$window" "$captures/$1.png"
    echo "capture: $captures/$1.png"
}
sleep 0.5
capture window-0.5s
sleep 0.5
capture window-1s
sleep 4
capture window-5s

# What the window manager sends when the user clicks the close button.
"$python" - "$window" <<'PY'
import sys
from Xlib import X, display, protocol

screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1]))
protocols = screen.intern_atom("WM_PROTOCOLS")
delete = screen.intern_atom("WM_DELETE_WINDOW")
message = protocol.event.ClientMessage(
    window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(message, event_mask=0)
screen.flush()
PY

for _ in $(seq 150); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the program did not end within 15 s of the window's closing" >&2
    exit 1
fi
status=0
wait "$app_pid" || status=$?
app_pid=
if [ "$status" -gt 128 ]; then
    echo "the program was ended by signal $((status - 128)) (status $status)"
else
    echo "the program ended with status $status"
fi
exit "$status"
