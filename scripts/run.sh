#!/bin/sh
# Sets up, builds and starts Varrel.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh build
exec build/bin/varrel
