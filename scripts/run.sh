#!/bin/sh
# Sets up, builds what the program needs (not the tests) and starts Varrel.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh build -- varrel_program
exec build/bin/varrel
