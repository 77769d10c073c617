#!/usr/bin/env bash
# Re-makes every embedded asset from nothing: the clips, the pictures and the tray icon, then
# the contact sheet for review. Deterministic: a second run writes the same bytes. Needs sox,
# lame, espeak-ng, ImageMagick and the CJK fonts (installed below if missing).
set -euo pipefail
cd "$(dirname "$0")/../.."
missing=()
for p in sox libsox-fmt-mp3 lame espeak-ng imagemagick fonts-wqy-microhei fonts-arphic-uming \
         fonts-arphic-ukai; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
resources/tools/clips/make_clips.sh
resources/tools/pictures/make_pictures.sh
resources/tools/contact_sheet.sh
