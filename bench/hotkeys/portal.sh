#!/usr/bin/env bash
# The shortcuts portal's key path beside the X11 source's, in one run: key press to play
# sequence start (p50, p99 over N presses), then idle wake-ups and CPU over S seconds each.
#   bench/hotkeys/portal.sh [build-dir] [presses] [idle-seconds]
# Starts its own X server and audio server, and the portal on a session bus of its own
# (xdg-desktop-portal, xdg-desktop-portal-kde, kglobalaccel5: scripts/deps.sh test).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app/servers.sh"
SB_BUILD_DIR=$build "$build/bench/program_hotkey_latency" --portal "${2:-200}" "${3:-20}"
