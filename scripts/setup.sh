#!/bin/sh
# Installs what Varrel needs on Debian 12 (when missing), then configures and builds into the folder given: the
# targets named after "--", or everything.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments] [-- TARGET...]
set -eu

# Building and running; then the tests and benchmarks: X11 under Xvfb, Wayland under a headless weston watched
# over the accessibility bus, Debian's package checker, the locales' sources, from which a test makes a German
# locale of its own for cp, and FAT and exFAT images with their FUSE drivers, for kernels without their own.
packages="g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libqt6test6 fonts-dejavu-core \
qt6-l10n-tools qt6-tools-dev qt6-translations-l10n qt6-wayland shellcheck \
xvfb xdotool x11-utils imagemagick libxcb1-dev desktop-file-utils appstream dpkg-dev lintian \
weston dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 rsync locales \
dosfstools exfatprogs fusefat exfat-fuse"

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    # Without recommends: Qt's GTK theme would swap in native file dialogs that tests cannot drive.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
shift
# The cmake arguments go round to the end of "$@"; the targets after "--" are collected apart.
targets=""
after_dashes=""
count=$#
while [ "$count" -gt 0 ]; do
    argument=$1
    shift
    count=$((count - 1))
    if [ -n "$after_dashes" ]; then
        targets="$targets $argument"
    elif [ "$argument" = "--" ]; then
        after_dashes=yes
    else
        set -- "$@" "$argument"
    fi
done
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
if [ -n "$targets" ]; then
    cmake --build "$build_dir" --target $targets
else
    cmake --build "$build_dir"
fi
