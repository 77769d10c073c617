#!/usr/bin/env bash
# Re-makes every clip under resources/media/clips from nothing (synthesis in Python and sox,
# speech with espeak-ng's Mandarin voice, encoding with lame, frame layout and tags in Python).
# Deterministic: a second run writes the same bytes.
#   resources/tools/clips/make_clips.sh [-j JOBS] [--wav DIR] [BUTTON ...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for need in python3 sox lame espeak-ng; do
    command -v "$need" >/dev/null || { echo "missing: $need" >&2; exit 1; }
done
espeak-ng --voices=cmn | grep -q cmn-latn-pinyin || { echo "missing: espeak-ng Mandarin voice" >&2; exit 1; }
export PYTHONDONTWRITEBYTECODE=1
exec python3 "$here/make_clips.py" "$@"
