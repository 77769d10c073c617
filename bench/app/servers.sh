# Sourced by the benchmark scripts: a private X server and audio server for one run, stopped
# again on exit. Sets DISPLAY, PULSE_SERVER and $state (a temporary directory).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/../../tests/fixtures
# SB_BENCH_DISPLAY picks the display number; otherwise the first free one from 73.
num=${SB_BENCH_DISPLAY:-73}
if [ -z "${SB_BENCH_DISPLAY:-}" ]; then
    while [ -e /tmp/.X$num-lock ]; do num=$((num + 1)); done
fi
state=$(mktemp -d)
Xvfb :$num -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
"$fixtures/pulse.sh" start "$state/pulse" >/dev/null
stop_servers() {
    [ -n "${prog:-}" ] && kill "$prog" 2>/dev/null && sleep 0.2
    kill $xvfb 2>/dev/null || true  # one that never started must not leave pulse running
    "$fixtures/pulse.sh" stop "$state/pulse"
    rm -rf "$state"
}
trap stop_servers EXIT
export DISPLAY=:$num PULSE_SERVER=unix:$state/pulse/native
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR=$state
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
