#!/usr/bin/env bash
# Re-makes every picture and the tray icon under resources/media from nothing (shapes,
# gradients and text drawn with ImageMagick 6 and the CJK fonts; encoders in Python).
# Deterministic: a second run writes the same bytes.
#   resources/tools/pictures/make_pictures.sh [name ...]     e.g. slide_4_1 picture_08
#   resources/tools/pictures/make_pictures.sh --preview DIR  draw PNG previews only
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for need in /usr/bin/convert python3; do
    command -v "$need" >/dev/null || { echo "missing: $need (imagemagick, python3)" >&2; exit 1; }
done
for font in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc \
            /usr/share/fonts/truetype/arphic/ukai.ttc \
            /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf; do
    [ -f "$font" ] || { echo "missing font: $font" >&2; exit 1; }
done
export PYTHONDONTWRITEBYTECODE=1
exec python3 "$here/make_pictures.py" "$@"
