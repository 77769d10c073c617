#!/usr/bin/env bash
# Remote command (soundboard --play N) to the start of the play sequence in the running
# program, beside a bare socket request and an XTest click, on a private X and audio server.
#   bench/app/remote_latency.sh [build-dir] [runs]
# SB_BENCH_DISPLAY picks the X display number.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/servers.sh"
SB_BUILD_DIR=$build "$build/bench/remote_latency" "${2:-200}"
