#!/usr/bin/env bash
# Soak and storm: the real program on a private X server and audio server, driven for N
# minutes through XTest with hotkey taps, clicks on clip buttons, slider moves and output
# device switches. Between bursts a probe stops everything, turns the volume up and taps F11
# once on a quiet line; a probe counts as heard when a sound starts on either sink's monitor
# within 0.8 s of it. Every minute it prints the program's threads, resident memory
# and open files, the actions sent and the probes heard, so a leak, a drift or lost plays show
# as figures. By hand only, never from ./test.
#   bench/soak.sh [minutes, default 3] [build-dir, default build]
# SB_SOAK_DISPLAY: X display number (default: the first free from 73);
# SB_SOAK_SERVER: pulse (default) or pipewire; SB_SOAK_KEEP=1 keeps the recordings.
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
rate=8000  # recordings only need to show where sounds start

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
export DISPLAY=:$num PULSE_SERVER=unix:$socket SDL_AUDIODRIVER=pulseaudio QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR=$state/xdg
mkdir -m 700 "$state/xdg" "$state/run"

for sink in a b; do
    parec -d test_sink_$sink.monitor --raw --format=s16le --channels=1 --rate=$rate \
        --latency-msec=20 >"$state/sink_$sink.raw" &
    recorders+=($!)
done
sleep 0.5
# Where each recording stood at a known time, to place the sounds in it on the clock.
rec_start=$(date +%s.%N)
declare -A rec_offset=([a]=$(stat -c %s "$state/sink_a.raw") [b]=$(stat -c %s "$state/sink_b.raw"))

cp "$build/soundboard" "$state/run/soundboard"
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
probe() {
    xdotool key Escape  # a list left dropped down would take the next click
    stop_button
    click $((84 + 4)) $((238 + 13))
    xdotool key End
    sleep 0.5
    date +%s.%N >>"$state/probes"
    xdotool key F11
    sleep 1
}

# Plays heard: probes with a sound starting on either sink within 0.8 s after them. A start is
# a 10 ms frame above -40 dBFS after at least 300 ms without one.
heard() {
    local frame=$((rate / 100))
    {
        for sink in a b; do
            od -An -v -t d2 -w$((frame * 2)) "$state/sink_$sink.raw" |
                awk -v rate=$rate -v frame=$frame -v start="$rec_start" \
                    -v skipped=$((${rec_offset[$sink]} / 2)) '
                    NF == frame {
                        sum = 0
                        for (i = 1; i <= NF; i++) sum += $i * $i
                        rms = sqrt(sum / NF) / 32768
                        if (rms > 0.01 && quiet >= 30) printf "onset %.3f\n", start + ((NR - 1) * frame - skipped) / rate
                        quiet = rms > 0.01 ? 0 : quiet + 1
                    }'
        done
        if [ -f "$state/probes" ]; then sed 's/^/probe /' "$state/probes"; fi
    } | awk '$1 == "onset" { onset[++n] = $2 } $1 == "probe" { probe[++m] = $2 }
        END {
            for (j = 1; j <= m; j++)
                for (i = 1; i <= n; i++)
                    if (onset[i] >= probe[j] - 0.05 && onset[i] <= probe[j] + 0.8) { hit++; break }
            print hit + 0, m + 0
        }'
}

status() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$prog/status"; }
printf '%6s %8s %10s %7s %9s %13s\n' minute threads "rss kB" files actions "probes heard"
report() {
    local r
    r=$(heard)
    printf '%6s %8s %10s %7s %9s %13s\n' "$1" "$(status Threads)" "$(status VmRSS)" \
        "$(ls "/proc/$prog/fd" | wc -l)" "$actions" "${r% *}/${r#* }"
}
actions=0
report 0
end=$(($(date +%s) + minutes * 60))
next=$(($(date +%s) + 60))
minute=1
while (($(date +%s) < end)); do
    for ((i = 0; i < 12; i++)); do
        case $((RANDOM % 10)) in
        0 | 1 | 2 | 3) n=$((RANDOM % 20 + 1)); tap_keys $n; actions=$((actions + n)) ;;
        4 | 5 | 6) click_clip; actions=$((actions + 1)) ;;
        7 | 8) move_slider; actions=$((actions + 1)) ;;
        9) switch_device; actions=$((actions + 1)) ;;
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
