#!/usr/bin/env bash
# The install rules: cmake --install into a fresh prefix puts every file where it belongs; the
# menu entry and the metainfo pass their validators; the icons have their sizes and none is an
# upscale of a smaller picture; the program is one file, with no RUNPATH and no library of its
# own beside it.
#   install_tree_test.sh <build-dir>
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed" >&2; exit 1; }

expected="bin/soundboard
share/applications/org.soundboard.Soundboard.desktop
share/doc/soundboard/changelog.Debian.gz
share/doc/soundboard/copyright
share/icons/hicolor/128x128/apps/soundboard.png
share/icons/hicolor/16x16/apps/soundboard.png
share/icons/hicolor/22x22/apps/soundboard.png
share/icons/hicolor/24x24/apps/soundboard.png
share/icons/hicolor/256x256/apps/soundboard.png
share/icons/hicolor/32x32/apps/soundboard.png
share/icons/hicolor/48x48/apps/soundboard.png
share/icons/hicolor/64x64/apps/soundboard.png
share/man/man1/soundboard.1.gz
share/metainfo/org.soundboard.Soundboard.metainfo.xml"
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "installed files differ:$(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual"))"

desktop=$prefix/share/applications/org.soundboard.Soundboard.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Categories=AudioVideo;Audio;' "$desktop" || fail "Categories"
grep -qx 'StartupWMClass=soundboard' "$desktop" || fail "StartupWMClass"
grep -qx 'Name=Zorvan音效大师' "$desktop" || fail "Chinese Name"
grep -qx 'GenericName=Soundboard' "$desktop" || fail "English GenericName"
grep -qx 'Icon=soundboard' "$desktop" || fail "Icon"
grep -qx 'Exec=soundboard' "$desktop" || fail "Exec"

metainfo=$prefix/share/metainfo/org.soundboard.Soundboard.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1 ||
    fail "appstreamcli: $(appstreamcli validate --no-net "$metainfo" 2>&1)"
# No screenshot until the project has a real address for one: a placeholder host fails the
# validation of anything that fetches it.
grep -q '<screenshot' "$metainfo" && fail "the metainfo has a screenshot without a real address"
version=$("$prefix/bin/soundboard" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release entry for $version"
zcat "$prefix/share/doc/soundboard/changelog.Debian.gz" | head -1 | grep -q "($version-" ||
    fail "changelog does not name $version"

# PNG width and height from the IHDR chunk.
scratch=$(mktemp -d)
trap 'rm -rf "$prefix" "$scratch"' EXIT
for png in "$prefix"/share/icons/hicolor/*/apps/soundboard.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{printf "%dx%d", $3*256+$4, $7*256+$8}')
    [ "$dims" = "$size" ] || fail "$png is $dims"
    # Made from the tray icon picture: not blank.
    colours=$(convert "$png" -format %k info: 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 8 ] || fail "$png has $colours colours"
    # Not an upscale: a picture blown up from half its size or less comes back nearly the same
    # from half its size (normalised RMSE: upscales of the 64 x 64 tray icon 0.012 at 256 and
    # 0.030 at 128; pictures drawn or scaled down to their size 0.055 and more).
    half=$((${size%x*} / 2))
    convert "$png" -resize "${half}x${half}" -resize "$size" "PNG32:$scratch/again.png"
    detail=$(compare -metric RMSE "$png" "$scratch/again.png" null: 2>&1 | sed -n 's/.*(\(.*\))/\1/p')
    echo "$size: detail $detail"
    awk -v d="${detail:-0}" 'BEGIN { exit !(d >= 0.04) }' ||
        fail "$png is an upscale of a smaller picture (detail ${detail:-none}, want at least 0.04)"
done

man=$prefix/share/man/man1/soundboard.1.gz
zcat "$man" | grep -q '^\.TH SOUNDBOARD 1' || fail "man page header"
zcat "$man" | grep -q -- 'config/soundboard/配置.ini' || fail "man page names the settings file"
if command -v groff >/dev/null; then
    warnings=$(zcat "$man" | preconv | groff -man -Tutf8 -ww -z 2>&1) && [ -z "$warnings" ] ||
        fail "groff: $warnings"
fi

# One file: no RUNPATH, and every library it asks for is a system one.
readelf -d "$prefix/bin/soundboard" | grep -Eq 'RUNPATH|RPATH' && fail "bin/soundboard has a RUNPATH"
ldd "$prefix/bin/soundboard" | grep -q 'not found' && fail "bin/soundboard: missing libraries"
[ -e "$prefix/lib" ] && fail "a lib/ folder was installed"

[ "$failures" -eq 0 ] && echo "install tree: all checks passed"
exit $((failures > 0))
