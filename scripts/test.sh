#!/bin/sh
# Sets up, builds and runs every test. The test build talks only to this machine: its version check goes to a
# closed local port, and its home page is local too.
set -eu
cd "$(dirname "$0")/.."
# Built for the tests alone: without debugging information and a few files to a compiler run, which takes the build
# of a fresh clone from about 7.7 to 4.6 minutes on two cores. The code is optimised as the program's is.
sh scripts/setup.sh build-test -DVARREL_VERSION_URL=http://127.0.0.1:9/Varrel.txt -DVARREL_HOME_URL=http://127.0.0.1:9/ \
    -DCMAKE_UNITY_BUILD=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
ctest --test-dir build-test --output-on-failure --timeout 600
