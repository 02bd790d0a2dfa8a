# Sourced by the scripts that need an X server of their own:
#   . scripts/xvfb.sh
#   start_xvfb WORK_DIR
# Starts Xvfb on a display it picks itself, waits until it accepts clients and
# exports DISPLAY. xvfb_pid names the server, for the caller to end it; the
# server's messages are in WORK_DIR/xvfb.log.

xvfb_pid=

start_xvfb() {
    local work=$1
    # Xvfb writes its display number on fd 3.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start within 10 s:" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
    # The server reports its number a moment before it accepts clients.
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb on $DISPLAY accepted no client within 10 s" >&2
    return 1
}
