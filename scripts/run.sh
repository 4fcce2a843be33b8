#!/bin/sh
# Installs, builds, starts a private Firebird server with a demo business database and opens the wizard on
# it. Extra arguments go to scripts/demo.sh (e.g. --offline to serve the banks from local fixtures).
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then sh scripts/install-deps.sh; fi
sh scripts/build.sh
exec bash scripts/demo.sh "$@"
