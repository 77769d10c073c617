#!/usr/bin/env bash
# Every hotkey figure of the real program, each beside its reference, in one run:
# idle wake-ups and CPU (idle.sh), key press to play sequence start, tap detection.
#   bench/hotkeys/run_benchmarks.sh [build-dir] [idle-seconds] [presses] [taps]
# and key press to arrival at the sink's monitor (as many presses).
# Starts its own X server and audio server (SB_BENCH_DISPLAY picks the display number).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/../app/servers.sh"
SB_BENCH_SERVERS_UP=1 "$bench/idle.sh" "$build" "${2:-10}"
echo
export SB_BUILD_DIR=$build
"$build/bench/program_hotkey_latency" "${3:-200}"
echo
"$build/bench/program_hotkey_latency" --taps "${4:-50}"
echo
"$build/bench/program_hotkey_latency" --monitor "${3:-200}"
echo
"$bench/portal.sh" "$build" "${3:-200}" "${2:-10}"
