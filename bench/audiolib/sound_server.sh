# Sourced by the audio library's benchmark scripts: starts a private sound server with the
# test fixture's two null sinks, "Test Sink A" (the default) and "Test Sink B", and stops it
# on exit. $1: pulseaudio (the test fixture) or pipewire (pipewire + wireplumber +
# pipewire-pulse, headless, on a private session bus and runtime directory).
# Sets PULSE_SERVER, $server_state (a temporary directory) and $server_pids (whose CPU is the
# server's).
server_kind=${1:-pulseaudio}
server_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
server_fixtures=$server_here/../../tests/fixtures
server_state=$(mktemp -d)
server_started=()
stop_sound_server() {
    if [ "$server_kind" = pulseaudio ]; then
        "$server_fixtures/pulse.sh" stop "$server_state/pulse"
    else
        for p in "${server_started[@]}"; do kill "$p" 2>/dev/null || true; done
        wait 2>/dev/null || true
    fi
    rm -rf "$server_state"
}
trap stop_sound_server EXIT
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
if [ "$server_kind" = pulseaudio ]; then
    "$server_fixtures/pulse.sh" start "$server_state/pulse" >/dev/null
    export PULSE_SERVER=unix:$server_state/pulse/native
    server_pids=$(cat "$server_state/pulse/pulse.pid")
elif [ "$server_kind" = pipewire ]; then
    export XDG_RUNTIME_DIR=$server_state/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile \
        >/dev/null 2>&1 &
    server_started+=($!)
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
    pipewire >"$server_state/pipewire.log" 2>&1 &
    pw=$!
    server_started+=($pw)
    sleep 0.5
    wireplumber >"$server_state/wireplumber.log" 2>&1 &
    server_started+=($!)
    pipewire-pulse >"$server_state/pipewire-pulse.log" 2>&1 &
    pwp=$!
    server_started+=($pwp)
    server_pids="$pw $pwp"
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl load-module module-null-sink sink_name=test_sink_a rate=48000 \
        "sink_properties='device.description=\"Test Sink A\"'" >/dev/null
    pactl load-module module-null-sink sink_name=test_sink_b rate=48000 \
        "sink_properties='device.description=\"Test Sink B\"'" >/dev/null
    pactl set-default-sink test_sink_a
    for _ in $(seq 50); do
        pactl list short sinks | grep -q test_sink_b && break
        sleep 0.1
    done
else
    echo "unknown sound server: $server_kind" >&2
    exit 2
fi
# CPU seconds used so far by the server's processes.
server_cpu() {
    local hz t=0 p
    hz=$(getconf CLK_TCK)
    for p in $server_pids; do
        t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat")))
    done
    awk -v t=$t -v hz="$hz" 'BEGIN { printf "%.4f", t / hz }'
}
