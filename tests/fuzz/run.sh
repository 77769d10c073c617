#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, ASan+UBSan) in a build of their own and runs
# each: first every committed regression input once, then fuzzing for the given time from the
# corpus of the earlier runs and the seeds (the settings files of tests/fuzz/seeds and the
# committed clips). Prints runs, time and corpus size per harness; non-zero exit status on any
# finding, whose input is left in <build>/findings/<harness>/.
#   tests/fuzz/run.sh [seconds per harness, default 20] [harness ...]
# Harnesses: settings (reader and writer of the settings file), decoder (the audio library's
# MPEG decoding from memory), sound (its WAV, FLAC, Ogg Vorbis and Opus decoding from memory),
# key_chord (the own keys' text in the settings file).
# SB_FUZZ_BUILD_DIR chooses the build (default build-fuzz).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
shift || true
harnesses=("$@")
((${#harnesses[@]})) || harnesses=(settings decoder sound key_chord)
build=${SB_FUZZ_BUILD_DIR:-$root/build-fuzz}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# The settings seeds: each file followed by the bytes that choose names and value (see
# settings_fuzzer.cpp); 0x01 picks names that stand in the file.
make_seeds_settings() {
    for f in "$here"/seeds/settings/*.ini; do
        { cat "$f"; head -c 64 /dev/zero | tr '\0' '\1'; } >"$1/$(basename "$f")"
    done
}
# The clip seeds: the start of every clip (tags, VBR header, the first frames).
make_seeds_decoder() {
    for f in "$root"/resources/media/clips/*.mp3; do head -c 16384 "$f" >"$1/$(basename "$f")"; done
}
# The sound seeds: a tenth of a second of a tone in each kind and layout, made here (sox; ffmpeg
# for Opus, which sox does not write).
make_seeds_sound() {
    local n=0
    for kind in "-r 44100 -c 2 -b 16 x.wav" "-r 8000 -c 1 -b 8 x.wav" "-r 48000 -c 2 -b 24 x.flac" \
        "-r 22050 -c 1 -b 16 x.flac" "-r 44100 -c 2 x.ogg" "-r 16000 -c 1 x.ogg"; do
        read -r -a args <<<"$kind"
        local out=$1/seed$((n++)).${args[-1]##*.}
        sox -n "${args[@]:0:${#args[@]}-1}" "$out" synth 0.1 sine 1000 vol 0.5 2>/dev/null
    done
    for channels in 1 2; do
        ffmpeg -v error -f lavfi -i "sine=frequency=1000:duration=0.1" -ac $channels \
            -c:a libopus -b:a 24k "$1/seed_opus$channels.opus"
    done
}
# The own keys' seeds: the text, then two bytes that choose a key and modifiers.
make_seeds_key_chord() { cp "$here"/seeds/key_chord/* "$1"/; }
declare -A max_len=([settings]=4160 [decoder]=16384 [sound]=16384 [key_chord]=256)

status=0
for h in "${harnesses[@]}"; do
    bin=$build/${h}_fuzzer
    [ -x "$bin" ] || { echo "no harness named $h" >&2; exit 2; }
    seeds=$build/seeds/$h corpus=$build/corpus/$h findings=$build/findings/$h
    rm -rf "$seeds" && mkdir -p "$seeds" "$corpus" "$findings"
    "make_seeds_$h" "$seeds"

    # Findings in the system's own libraries that are known and not ours (known/README.md).
    export LSAN_OPTIONS=""
    [ -f "$here/$h.lsan.supp" ] && export LSAN_OPTIONS="suppressions=$here/$h.lsan.supp"

    regressions=()
    for f in "$here/regressions/$h"/*; do [ -f "$f" ] && regressions+=("$f"); done
    if ((${#regressions[@]})); then
        if ! "$bin" "${regressions[@]}" >"$build/$h-regressions.log" 2>&1; then
            echo "$h: a regression input fails again (log: $build/$h-regressions.log)" >&2
            grep -E "fuzzer: |ERROR|SUMMARY" "$build/$h-regressions.log" >&2 || true
            status=1
            continue
        fi
    fi

    log=$build/$h.log
    start=$(date +%s)
    rc=0
    "$bin" -max_total_time="$seconds" -max_len="${max_len[$h]}" -timeout=10 \
        -dict="$here/$h.dict" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "$seeds" >"$log" 2>&1 || rc=$?
    took=$(($(date +%s) - start))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    inputs=$(find "$corpus" -type f | wc -l)
    kib=$(($(du -sb "$corpus" | cut -f1) / 1024))
    printf '%s: %s runs in %s s (%s/s), %s regression inputs replayed, corpus %s inputs (%s KiB)\n' \
        "$h" "${runs:-?}" "$took" "${rate:-?}" "${#regressions[@]}" "$inputs" "$kib"
    if ((rc != 0)); then
        echo "$h: FINDING (exit $rc), log $log:" >&2
        grep -E "fuzzer: |ERROR|SUMMARY|Test unit written" "$log" >&2 || true
        echo "Once mended, keep the input as tests/fuzz/regressions/$h/<what-it-shows>." >&2
        status=1
    fi
done
exit $status
