#!/usr/bin/env bash
# Click to first sample, through the real click handler, against a private audio server.
#   bench/app/click_latency.sh [build-dir] [clicks]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d)
trap '"$here/../../tests/fixtures/pulse.sh" stop "$state/pulse"; rm -rf "$state"' EXIT
"$here/../../tests/fixtures/pulse.sh" start "$state/pulse" >/dev/null
# A recorder keeps the null sink running as a real device would.
PULSE_SERVER=unix:$state/pulse/native parec -d test_sink_a.monitor --latency-msec=20 >/dev/null &
rec=$!
PULSE_SERVER=unix:$state/pulse/native \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "$build/bench/click_latency" "$build/audiolib/libbass.so" "${2:-500}"
kill $rec
