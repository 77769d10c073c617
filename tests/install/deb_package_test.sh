#!/usr/bin/env bash
# The .deb: built by CPack with dependencies from dpkg-shlibdeps, lintian without errors, and
# installed with dpkg -i into a private root (its own dpkg database; the machine's is left
# alone), where the program answers from /usr/bin and finds its libraries in /usr/lib/soundboard.
#   deb_package_test.sh <build-dir>
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; echo "cpack failed" >&2; exit 1; }
deb=$(ls "$work"/out/soundboard_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "no .deb made" >&2; exit 1; }
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libqt6widgets6 libqt6gui6 libmpg123-0 libpng16-16 libjpeg62-turbo; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (from dpkg-shlibdeps)"
done
# The fonts every caption is drawn in, and Qt's Wayland plugin (loaded, not linked), are needed,
# not merely recommended.
for name in fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai qt6-wayland; do
    grep -qw -- "$name" <<<"$depends" || fail "Depends lacks $name"
    grep -qw -- "$name" <<<"$(dpkg-deb -f "$deb" Recommends)" && fail "$name is only recommended"
done
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "Section"

lintian_out=$(lintian --fail-on error --no-tag-display-limit "$deb" 2>&1)
status=$?
echo "$lintian_out"
[ $status -eq 0 ] || fail "lintian reports errors"
grep -q '^E:' <<<"$lintian_out" && fail "lintian: $(grep '^E:' <<<"$lintian_out")"

# dpkg -i into a private root with an empty database of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
for f in usr/bin/soundboard \
    usr/share/applications/org.soundboard.Soundboard.desktop \
    usr/share/metainfo/org.soundboard.Soundboard.metainfo.xml \
    usr/share/icons/hicolor/256x256/apps/soundboard.png usr/share/man/man1/soundboard.1.gz \
    usr/share/doc/soundboard/copyright; do
    [ -f "$root/$f" ] || fail "not installed: /$f"
done
dpkg --root="$root" -s soundboard 2>/dev/null | grep -q '^Status: install ok installed' ||
    fail "dpkg does not list the package as installed"
chmod -R a+rX "$work"
help=$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME=/nonexistent \
    PATH=/usr/bin:/bin "$root/usr/bin/soundboard" --help)
grep -q "audio library: built in, loaded from memory" <<<"$help" ||
    fail "installed program does not load its audio library from memory: $help"
[ -e "$root/usr/lib/soundboard" ] && fail "the package has a /usr/lib/soundboard folder"
grep -q "settings: /nonexistent/.config/soundboard/配置.ini" <<<"$help" || fail "settings: $help"
desktop-file-validate "$root/usr/share/applications/org.soundboard.Soundboard.desktop" ||
    fail "desktop-file-validate"
metainfo=$root/usr/share/metainfo/org.soundboard.Soundboard.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli validate"
# A screenshot has to be fetched from its address when the metainfo is validated or shown: none
# that points at a placeholder host.
grep -q '<image>[^<]*\.example\.' "$metainfo" && fail "the metainfo's screenshot is a placeholder"

[ "$failures" -eq 0 ] && echo "deb package: all checks passed"
exit $((failures > 0))
