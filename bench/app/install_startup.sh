#!/usr/bin/env bash
# Start-up of the installed program (cmake --install into a prefix the user cannot write)
# against a portable copy in a folder the user owns, side by side, both run by the
# unprivileged user nobody on a private X server and audio server; then the new start-up file
# logic timed piece by piece with Google Benchmark.
#   bench/app/install_startup.sh [build-dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-15}
source "$(dirname "$0")/servers.sh"
chmod 755 "$state"
cmake --install "$build" --prefix "$state/prefix" >/dev/null
chmod -R a+rX,go-w "$state/prefix"
install -d -o nobody -g nogroup "$state/portable" "$state/home" "$state/home/runtime"
chmod 700 "$state/home/runtime"
install -o nobody -g nogroup "$build/soundboard" "$state/portable/"
chmod -R a+rX "$state/pulse"
export HOME=$state/home XDG_RUNTIME_DIR=$state/home/runtime
"$build/bench/install_startup_time" "$state/prefix/bin/soundboard" \
    "$state/portable/soundboard" 65534 "$runs"
"$build/bench/file_logic_bench" --benchmark_min_time=0.2
