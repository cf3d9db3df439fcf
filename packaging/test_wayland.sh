#!/bin/sh
# Installs Varrel into a temporary prefix and starts it as a native Wayland client of Debian's weston with its
# headless backend. The windows are followed from both ends: through the accessibility bus, as a screen reader
# sees them (startup, welcome and main window in that order; the welcome window's Start and the File menu's Quit
# are pressed there), and through weston's protocol log, where each of them must become a toplevel of the program
# that gets a buffer to show.
# Exits 77 (skipped) where weston, Qt's Wayland plugin or the accessibility tools are missing or cannot start.
# Usage: test_wayland.sh BUILD_DIR
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v weston >/dev/null || skip "weston is not installed (Debian package weston)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (Debian package dbus-daemon)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "no accessibility bus (Debian package at-spi2-core)"
# Debian's own Python, which holds the GObject bindings; a python3 earlier on the PATH may not.
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "no AT-SPI bindings for Python (Debian packages python3-gi, gir1.2-atspi-2.0)"

work=$(mktemp -d)
weston_pid=""
cleanup() {
    [ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"

# Weston wants a runtime folder that only its user can enter.
runtime=$work/runtime
mkdir -m 0700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-varrel --idle-time=0 --no-config \
    --logger-scopes=log,proto --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$runtime/wayland-varrel" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$runtime/wayland-varrel" ] ||
    skip "weston cannot start here: $(tail -n 5 "$work/weston.log" "$work/weston.out" 2>/dev/null)"

# No X server to fall back on, and no desktop whose theme could swap in other dialogs.
status=0
env -u DISPLAY -u XDG_CURRENT_DESKTOP -u QT_QPA_PLATFORMTHEME XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-varrel \
    QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    dbus-run-session -- /usr/bin/python3 "$here/watch_windows.py" "$work/prefix/bin/varrel" >"$work/watch.log" 2>&1 ||
    status=$?
grep -v '^dbus-daemon\[' "$work/watch.log" || true
if [ "$status" -ne 0 ]; then
    grep -q -e 'Qt platform plugin "wayland"' -e 'Failed to create wl_display' "$work/watch.log" &&
        skip "Qt's Wayland plugin cannot start here (Debian package qt6-wayland)"
    fail "the windows did not come up as expected under Wayland"
fi

# The compositor's side: the title of each of the program's toplevels when its surface first gets a buffer.
shown=$(awk -f "$here/wayland_toplevels.awk" "$work/weston.log")
expected=$(printf '%s\n' "varrel Varrel" "varrel Welcome" "varrel Varrel")
[ "$shown" = "$expected" ] || fail "weston showed the toplevels [$shown], expected [$expected]"
echo "PASS: startup, welcome and main window shown in order by headless weston, seen over AT-SPI and by weston"
