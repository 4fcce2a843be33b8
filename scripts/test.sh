#!/bin/sh
# Installs, builds and runs the whole test suite. The tests start their own Firebird server and bank
# fixture servers on 127.0.0.1 and stop them again.
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then sh scripts/install-deps.sh; fi
export QT_QPA_PLATFORM=offscreen
sh scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j 2 --timeout 600
