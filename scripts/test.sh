#!/bin/sh
# Installs, builds and runs the whole test suite, then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh; ARFOLYAM_SKIP_SANITIZE=1 leaves it out). The tests
# start their own Firebird server and bank fixture servers on 127.0.0.1 and stop them again.
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then sh scripts/install-deps.sh; fi
export QT_QPA_PLATFORM=offscreen
sh scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j 2 --timeout 600)
if [ "${ARFOLYAM_SKIP_SANITIZE:-0}" != 1 ]; then sh scripts/sanitize.sh; fi
