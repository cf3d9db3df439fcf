#!/bin/sh
# Sets up, builds and runs every test. The test build talks only to this machine: its version check goes to a
# closed local port, and its home page is local too.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh build-test -DVARREL_VERSION_URL=http://127.0.0.1:9/Varrel.txt -DVARREL_HOME_URL=http://127.0.0.1:9/
ctest --test-dir build-test --output-on-failure --timeout 600
