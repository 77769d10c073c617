#!/usr/bin/env bash
# Start-up time of the soundboard against a minimal Qt 6 window program, on a private X
# server and audio server.
#   bench/app/startup.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
num=73
while [ -e /tmp/.X$num-lock ]; do num=$((num + 1)); done
state=$(mktemp -d)
Xvfb :$num -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
"$here/../../tests/fixtures/pulse.sh" start "$state/pulse" >/dev/null
trap 'kill $xvfb; "$here/../../tests/fixtures/pulse.sh" stop "$state/pulse"; rm -rf "$state"' EXIT
export DISPLAY=:$num PULSE_SERVER=unix:$state/pulse/native SDL_AUDIODRIVER=pulseaudio
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR=$state
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cp "$build/soundboard" "$state/soundboard"
"$build/bench/startup_time" "$state/soundboard" "$build/bench/minimal_qt_window" "$runs"
