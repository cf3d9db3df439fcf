#!/bin/sh
# Installs what Varrel needs on Debian 12 (when missing), then configures and builds into the folder given.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments]
set -eu

packages="g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libqt6test6 fonts-dejavu-core \
qt6-l10n-tools qt6-tools-dev qt6-translations-l10n \
xvfb xdotool x11-utils imagemagick desktop-file-utils appstream dpkg-dev"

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
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir"
