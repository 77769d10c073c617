#!/usr/bin/env bash
# Draws the review sheet of the whole media set, resources/review/contact_sheet.png (not part
# of the program): every picture with its name, pixel size, byte length and kind, and a
# spectrogram of every clip labelled with its button and caption. Works on whatever media
# are there; a clip that is missing or unreadable gets a marked tile instead.
#   resources/tools/contact_sheet.sh [output.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
media="$root/resources/media"
out="${1:-$root/resources/review/contact_sheet.png}"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
convert=/usr/bin/convert
montage=/usr/bin/montage
export MAGICK_THREAD_LIMIT=1
for need in "$convert" "$montage" /usr/bin/identify sox soxi; do
    command -v "$need" >/dev/null || { echo "missing: $need (imagemagick, sox)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

group() {  # 1234567 -> 1,234,567
    printf "%d" "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'
}

# ---- pictures ----------------------------------------------------------------------------
pictures=()
for f in "$media"/slides/slide_*.jpg "$media"/layout/picture_*.* "$media"/tray_icon.ico; do
    [ -f "$f" ] || continue
    name="$(basename "$f")"
    bytes="$(stat -c %s "$f")"
    size="$(/usr/bin/identify -format "%wx%h\n" "$f" 2>/dev/null | head -1 || true)"
    thumb="$work/pic_${#pictures[@]}.png"
    case "$name" in
        *.jpg)
            kind="$(/usr/bin/identify -format "%[interlace]" "$f" 2>/dev/null || true)"
            [ "$kind" = "JPEG" ] && kind="progressive JPEG" || kind="baseline JPEG"
            "$convert" "$f" -thumbnail 220x150 "$thumb" ;;
        *.png)
            kind="PNG $(/usr/bin/identify -format "%[png:IHDR.color_type]" "$f" 2>/dev/null \
                        | sed 's/^[0-9] //; s/[()]//g') 8-bit"
            "$convert" "$f" -thumbnail 220x150 "$work/t.png"
            "$convert" -size "$(/usr/bin/identify -format %wx%h "$work/t.png")" \
                pattern:checkerboard "$work/t.png" -compose over -composite "$thumb" ;;
        *.gif)
            frames="$(/usr/bin/identify "$f" | wc -l)"
            delays="$(/usr/bin/identify -format "%T " "$f" | sed 's/ $//; s/ /,/g')"
            kind="GIF ${frames} frames, delays ${delays} cs"
            "$convert" "$f" -coalesce -scale 300% -bordercolor '#202020' -border 3 \
                -append "$thumb" ;;
        *.ico)
            kind="ICO 32-bit"
            "$convert" -size 128x128 pattern:checkerboard \( "ico:$f" -scale 128x128 \) \
                -compose over -composite "$thumb" ;;
        *) continue ;;
    esac
    pictures+=(-label "$name\n${size/x/×} · $(group "$bytes") B\n$kind" "$thumb")
done
"$montage" -font "$font" -pointsize 12 -fill '#e8e8e8' -background '#1b1e24' \
    "${pictures[@]}" -tile 6x -geometry '220x150+10+8>' "$work/pictures.png"

# ---- clips -------------------------------------------------------------------------------
# Captions from the clip bank table: {"按钮N", page, left, top, "caption", key, block}.
declare -A caption
while IFS=$'\t' read -r button text; do
    caption[$button]="$text"
done < <(grep -oE '\{"按钮[0-9]+", [0-9]+, [0-9]+, [0-9]+, "[^"]*", [0-9]+, [0-9]+\}' \
             "$root/audio/clip_bank.cpp" |
         sed -E 's/^\{"按钮([0-9]+)", [0-9]+, [0-9]+, [0-9]+, "([^"]*)".*/\1\t\2/')

clips=()
for n in $(seq 1 90); do
    [ "$n" -eq 41 ] && continue  # 按钮41 plays the clip of 按钮28
    nn="$(printf "%02d" "$n")"
    f="$media/clips/clip_$nn.mp3"
    who="按钮$n"
    [ "$n" -eq 28 ] && who="按钮28 / 按钮41"
    tile="$work/clip_$nn.png"
    if [ -f "$f" ] && sox -V1 "$f" -n remix - spectrogram -x 240 -y 96 -z 90 -r -o "$tile" \
            2>/dev/null; then
        secs="$(soxi -D "$f" 2>/dev/null || echo 0)"
        info="$(printf "%.2f s" "$secs") · $(group "$(stat -c %s "$f")") B"
    else
        "$convert" -size 240x96 xc:'#5a1e1e' -font "$font" -pointsize 14 -fill white \
            -gravity center -annotate 0 "$([ -f "$f" ] && echo unreadable || echo missing)" \
            "$tile"
        info="clip_$nn.mp3"
    fi
    clips+=(-label "$who  ${caption[$n]:-?}\n$info" "$tile")
done
"$montage" -font "$font" -pointsize 12 -fill '#e8e8e8' -background '#1b1e24' \
    "${clips[@]}" -tile 6x -geometry '240x96+10+8' "$work/clips.png"

# ---- the sheet ---------------------------------------------------------------------------
width="$(/usr/bin/identify -format %w "$work/pictures.png")"
heading() {  # text, file
    "$convert" -size "${width}x44" xc:'#0b2a5c' -font "$font" -pointsize 22 -fill white \
        -gravity west -annotate +16+0 "$1" "$2"
}
heading "Zorvan音频工作室 · pictures: 21 slides, 8 window pictures, tray icon" "$work/h1.png"
heading "Clips: spectrograms (0–22 kHz) of every clip block, by button and caption" \
    "$work/h2.png"
mkdir -p "$(dirname "$out")"
"$convert" -background '#1b1e24' "$work/h1.png" "$work/pictures.png" "$work/h2.png" \
    "$work/clips.png" -gravity northwest -append -depth 8 -strip \
    -define png:exclude-chunks=date,time "$out"
echo "wrote $out"
