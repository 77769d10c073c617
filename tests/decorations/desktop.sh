#!/usr/bin/env bash
# A private desktop for the tray tests: Xvfb on a free display number, the twm window manager
# (minimizing a window needs one) and the trayer tray host. Private, so that windows and tray
# icons of tests running beside them never come between a click and the icon.
#   desktop.sh start <state-dir>   writes the display name to <state-dir>/display
#   desktop.sh stop  <state-dir>
set -u
cmd=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/stop_process.sh"

stop() {
    for name in trayer twm xvfb; do stop_pidfile "$dir/$name.pid"; done
    rm -f "$dir/display" "$dir/display-number"
}

fail() {
    echo "desktop: $*" >&2
    for log in "$dir"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
    stop
    exit 1
}

case $cmd in
start)
    for tool in Xvfb twm trayer xdpyinfo xdotool; do
        command -v "$tool" >/dev/null || { echo "desktop: $tool is not installed" >&2; exit 1; }
    done
    mkdir -p "$dir"
    stop
    # -displayfd: the server takes the first free display number and writes it to fd 3.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset +extension XTEST \
        3>"$dir/display-number" >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for _ in $(seq 100); do [ -s "$dir/display-number" ] && break; sleep 0.1; done
    [ -s "$dir/display-number" ] || fail "Xvfb did not come up"
    export DISPLAY=":$(head -n1 "$dir/display-number")"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

    LC_ALL=C twm -f "$here/twmrc" >"$dir/twm.log" 2>&1 &
    echo $! >"$dir/twm.pid"
    trayer --edge bottom --align right --widthtype request --height 24 \
        >"$dir/trayer.log" 2>&1 &
    echo $! >"$dir/trayer.pid"
    sleep 0.5
    process_running "$(cat "$dir/twm.pid")" || fail "twm did not start"
    process_running "$(cat "$dir/trayer.pid")" || fail "trayer did not start"
    echo "$DISPLAY" >"$dir/display"
    echo "desktop on $DISPLAY: twm, trayer" ;;
stop) stop ;;
*) echo "usage: $0 start|stop <state-dir>" >&2; exit 2 ;;
esac
