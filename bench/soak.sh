#!/usr/bin/env bash
# Soak and storm: the real program on a private X server and audio server, driven for N
# minutes through XTest with hotkey taps, clicks on clip buttons, slider moves and output
# device switches. After each burst a probe stops everything, turns the volume up, waits for
# both sinks' monitors to fall quiet and taps F11: heard when the clip sounds on either sink
# within 5 s. Every minute it prints the program's threads, resident memory and open files,
# the actions sent, the probes heard and their latency, so a leak, a drift or lost plays show
# as figures. By hand only, never from ./test.
#   bench/soak.sh [minutes, default 3] [build-dir, default build]
# SB_SOAK_DISPLAY: X display number (default: the first free from 73);
# SB_SOAK_SERVER: pulse (default) or pipewire; SB_SOAK_KEEP=1 keeps the recordings;
# SB_SOAK_TRACE=1 prints each action and probe on stderr.
set -euo pipefail
minutes=${1:-3}
build=$(cd "${2:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/fixtures
server=${SB_SOAK_SERVER:-pulse}
num=${SB_SOAK_DISPLAY:-73}
if [ -z "${SB_SOAK_DISPLAY:-}" ]; then
    while [ -e /tmp/.X$num-lock ]; do num=$((num + 1)); done
fi
state=$(mktemp -d)
rate=8000  # the recordings only tell sound from silence

prog="" recorders=()
finish() {
    set +e
    [ -n "$prog" ] && kill "$prog" 2>/dev/null && wait "$prog" 2>/dev/null
    for r in "${recorders[@]}"; do kill "$r" 2>/dev/null; done
    "$fixtures/xvfb.sh" stop "$num" "$state" >/dev/null
    "$fixtures/$server.sh" stop "$state/audio"
    if [ -n "${SB_SOAK_KEEP:-}" ]; then echo "kept $state" >&2; else rm -rf "$state"; fi
}
trap finish EXIT
"$fixtures/xvfb.sh" start "$num" "$state" >/dev/null
"$fixtures/$server.sh" start "$state/audio" >/dev/null
socket=$state/audio/native
[ "$server" = pipewire ] && socket=$state/audio/pulse/native
export DISPLAY=:$num PULSE_SERVER=unix:$socket QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR=$state/xdg
mkdir -m 700 "$state/xdg" "$state/run"

for sink in a b; do
    parec -d test_sink_$sink.monitor --raw --format=s16le --channels=1 --rate=$rate \
        --latency-msec=20 >"$state/sink_$sink.raw" &
    recorders+=($!)
done
sleep 0.5

cp "$build/soundboard" "$state/run/"
(cd "$state/run" && exec ./soundboard) >"$state/program.log" 2>&1 &
prog=$!
wid=$(xdotool search --sync --onlyvisible --name "YY主持" | head -1)
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y: the client area (no window manager)
sleep 1

# Clip buttons on the page shown at start (left, top in the tab control, as in the clip bank
# table) and the function keys that have clips.
buttons=("6 32" "84 32" "162 32" "240 32" "318 32" "6 98" "84 98" "162 96" "240 96" "318 96"
    "6 128" "84 128" "162 128" "240 128" "318 128" "6 160" "84 160" "162 160" "240 160"
    "318 160" "6 192" "84 192" "162 192" "240 192" "318 192" "318 64")
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
click_clip() {
    local b=${buttons[RANDOM % ${#buttons[@]}]}
    click $((${b% *} + 36)) $((${b#* } + 5 + 16))
}
tap_keys() {  # one burst of hotkey taps in one xdotool call
    local keys=() i
    for ((i = 0; i < $1; i++)); do keys+=("F$((RANDOM % 12 + 1))"); done
    xdotool key --delay $((RANDOM % 15)) "${keys[@]}"
}
slider_keys=(Left Right Prior Next Home End)
move_slider() {
    if ((RANDOM % 2)); then
        click $((84 + 4 + RANDOM % 220)) $((238 + 13))
        xdotool key "${slider_keys[RANDOM % 6]}" "${slider_keys[RANDOM % 6]}"
    else  # a drag along the channel
        xdotool mousemove $((X + 90 + RANDOM % 200)) $((Y + 251)) mousedown 1 \
            mousemove $((X + 90 + RANDOM % 200)) $((Y + 251)) mouseup 1
    fi
}
switch_device() {  # drop the list down, move one item, take it
    click $((184 + 104)) $((354 + 7))
    sleep 0.15
    if ((RANDOM % 2)); then xdotool key Down Return; else xdotool key Up Return; fi
    sleep 0.1
}
stop_button() { click $((317 + 36)) $((237 + 14)); }
# Whether the last `ms` milliseconds of both recordings stay below -40 dBFS (status 0), or
# either has louder samples (status 1).
quiet_for() {
    local sink
    for sink in a b; do
        tail -c $((rate * 2 * $1 / 1000)) "$state/sink_$sink.raw" | od -An -v -t d2 |
            awk '{ for (i = 1; i <= NF; i++) if ($i > 327 || $i < -327) loud = 1 } END { exit loud }' ||
            return 1
    done
}
now_ms() { date +%s%3N; }
trace() { if [ -n "${SB_SOAK_TRACE:-}" ]; then echo "$(now_ms) $*" >&2; fi; }
# Stop, volume up, wait for quiet, tap F11 and wait up to 5 s for the clip on either sink.
probe() {
    xdotool key Escape  # a list left dropped down would take the next click
    stop_button
    click $((84 + 4)) $((238 + 13))
    xdotool key End
    local start
    start=$(now_ms)
    until quiet_for 300; do
        (($(now_ms) - start < 3000)) || { stops_failed=$((stops_failed + 1)); break; }
        sleep 0.05
    done
    probes=$((probes + 1))
    start=$(now_ms)
    xdotool key F11
    while quiet_for 60; do
        if (($(now_ms) - start >= 5000)); then
            trace "probe not heard"
            if [ -n "${SB_SOAK_TRACE:-}" ]; then
                import -window root "$state/not_heard_$probes.png"
                xdotool key F11
                sleep 1
                quiet_for 800 && trace "F11 again: not heard" || trace "F11 again: heard"
                stop_button
                sleep 0.5
                xdotool key F1
                sleep 1
                quiet_for 800 && trace "F1: not heard" || trace "F1: heard"
                click $((6 + 36)) $((98 + 5 + 16))
                sleep 1
                quiet_for 800 && trace "its button: not heard" || trace "its button: heard"
            fi
            return 0
        fi
        sleep 0.02
    done
    trace "probe heard after $(($(now_ms) - start)) ms"
    heard=$((heard + 1))
    latencies+=($(($(now_ms) - start)))
}

status() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$prog/status"; }
printf '%6s %8s %10s %6s %8s %13s %13s %14s\n' minute threads "rss kB" files actions \
    "probes heard" "stops failed" "latency ms"
# The minute's probe latencies (tap to sound, as this script sees it): median and largest.
report() {
    local spread=-
    if ((${#latencies[@]})); then
        spread=$(printf '%s\n' "${latencies[@]}" | sort -n |
            awk '{ v[NR] = $1 } END { printf "%d/%d", v[int((NR + 1) / 2)], v[NR] }')
    fi
    printf '%6s %8s %10s %6s %8s %13s %13s %14s\n' "$1" "$(status Threads)" "$(status VmRSS)" \
        "$(ls "/proc/$prog/fd" | wc -l)" "$actions" "$heard/$probes" "$stops_failed" "$spread"
    latencies=()
}
actions=0 stops_failed=0 probes=0 heard=0 latencies=()
report 0
end=$(($(date +%s) + minutes * 60))
next=$(($(date +%s) + 60))
minute=1
while (($(date +%s) < end)); do
    for ((i = 0; i < 12; i++)); do
        case $((RANDOM % 10)) in
        0 | 1 | 2 | 3) n=$((RANDOM % 20 + 1)); tap_keys $n; actions=$((actions + n)); trace "$n taps" ;;
        4 | 5 | 6) click_clip; actions=$((actions + 1)); trace click ;;
        7 | 8) move_slider; actions=$((actions + 1)); trace slider ;;
        9) switch_device; actions=$((actions + 1)); trace device ;;
        esac
        kill -0 "$prog" 2>/dev/null || { echo "the program ended:" >&2; cat "$state/program.log" >&2; exit 1; }
    done
    probe
    if (($(date +%s) >= next)); then
        report $minute
        minute=$((minute + 1))
        next=$((next + 60))
    fi
done
report end
kill -0 "$prog" 2>/dev/null || { echo "the program ended" >&2; exit 1; }
