#!/bin/sh
# Installs Varrel into temporary prefixes and builds its Debian package, checks the installed layout and the
# package's control data, starts the installed and the packaged program through their bin/varrel links on a real
# X server (Xvfb, started here) to see that they find their pictures, validates the desktop metadata, and runs
# Debian's package checker, lintian, which must report no error.
# Usage: test_package.sh BUILD_DIR SOURCE_DIR VERSION_URL
set -eu
build=$1
source=$2
version_url=$3
app_id=example.tavolen.Varrel
. "$(dirname "$0")/../tests/support/x_session.sh"

# The tree under $1 (an install prefix) holds the program, its pictures, the desktop files and the command as a
# relative link, so the tree still works wherever it is moved or extracted.
check_layout() {
    root=$1
    [ -x "$root/lib/varrel/bin/varrel" ] || fail "no program in $root/lib/varrel/bin"
    [ "$(readlink "$root/bin/varrel")" = ../lib/varrel/bin/varrel ] ||
        fail "$root/bin/varrel is not a relative link to the program"
    for picture in "$source"/resources/pictures/*.jpg; do
        cmp -s "$picture" "$root/lib/varrel/Resources/${picture##*/}" || fail "${picture##*/} missing in $root"
    done
    cmp -s "$source/packaging/varrel.desktop" "$root/share/applications/varrel.desktop" ||
        fail "no desktop entry in $root"
    cmp -s "$source/packaging/$app_id.metainfo.xml" "$root/share/metainfo/$app_id.metainfo.xml" ||
        fail "no AppStream metadata in $root"
    doc=$root/share/doc/varrel
    [ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "no machine-readable copyright file in $doc"
    [ "$(gzip -dc "$doc/changelog.gz" | head -n 1)" = "varrel (1.0) unstable; urgency=medium" ] ||
        fail "no changelog.gz for version 1.0 in $doc"
    # The manual page names the address this build's version check really asks.
    gzip -dc "$root/share/man/man1/varrel.1.gz" | grep -qxF ".I $version_url" ||
        fail "the manual page does not name $version_url"
    for size in 48 128 256 48@2 128@2 256@2; do
        icon=$root/share/icons/hicolor/${size%@2}x$size/apps/$app_id.png
        pixels=${size%@2}
        [ "$size" = "$pixels" ] || pixels=$((pixels * 2))
        # A transparent corner shows the icon kept its alpha channel.
        [ "$(identify -format '%wx%h %[fx:p{0,0}.a]' "$icon" 2>/dev/null)" = "${pixels}x$pixels 0" ] ||
            fail "no $size icon of $pixels px with a transparent corner in $root"
    done
}


# Starts the program through the command $1 and looks at its startup window: the icon drawn from the pictures must
# be there, and the window class must be the one the desktop entry names.
check_start() {
    command=$1
    "$command" >"$work/varrel.log" 2>&1 &
    varrel_pid=$!
    window=$(find_window Varrel 600 15) || fail "no startup window from $command: $(cat "$work/varrel.log")"
    import -window "$window" "$work/startup.png"
    wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
    kill "$varrel_pid"
    wait "$varrel_pid" 2>/dev/null || true
    varrel_pid=""
    # The icon spans x 236..364, y 36..164 of the window; at (300, 66) it is blue, where a missing picture
    # leaves the window's white.
    rgb=$(convert "$work/startup.png" -format '%[fx:int(255*p{300,66}.r)] %[fx:int(255*p{300,66}.b)]' info:)
    [ "${rgb#* }" -gt $((${rgb% *} + 60)) ] || fail "$command started without its pictures (red, blue: $rgb)"
    expected=$(sed -n 's/^StartupWMClass=//p' "$source/packaging/varrel.desktop")
    [ "$wm_class" = "$expected" ] || fail "window class \"$wm_class\", desktop entry says \"$expected\""
}

# An ordinary install, and a staged one as distributions do it.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
check_layout "$work/prefix"
DESTDIR="$work/staged" cmake --install "$build" --prefix /opt/varrel >"$work/install.log" ||
    fail "staged cmake --install: $(cat "$work/install.log")"
check_layout "$work/staged/opt/varrel"

# From a folder of its own, so that cpack writes nothing into the build or source tree.
cd "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$work/cpack/varrel_1.0_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb: $(ls "$work/cpack")"
for field in "Package: varrel" "Version: 1.0" "Section: utils" "Maintainer: Tavolen Software <varrel@tavolen.example>"; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*: }" ] || fail "package lacks \"$field\""
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 coreutils dash; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|$\)" || fail "Depends lacks $package: $depends"
done
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "package installs outside /usr: $outside"
dpkg-deb -x "$deb" "$work/root"
check_layout "$work/root/usr"

[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || fail "the package does not recommend qt6-wayland"
# lintian's exit status is not 0 when it reports an error; every other tag is shown for the log.
command -v lintian >/dev/null || fail "lintian is missing: sh scripts/setup.sh installs it"
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
grep '^[A-Z]: ' "$work/lintian.log" || echo "lintian: no tags"

desktop-file-validate "$work/root/usr/share/applications/varrel.desktop" || fail "desktop entry does not validate"
# The tree check also finds the desktop entry that the metadata launches.
appstreamcli validate-tree --no-net "$work/root" >"$work/appstream.log" 2>&1 ||
    fail "AppStream metadata does not validate: $(cat "$work/appstream.log")"

start_xvfb
check_start "$work/prefix/bin/varrel"
check_start "$work/root/usr/bin/varrel"
echo "PASS: install layout, package contents and dependencies, lintian, start through the links, desktop metadata"
