#!/bin/sh
# Builds the Debian package: the program, zwincred, the keys file, the manual pages, the desktop entry and
# the scheduler examples. Prints the package's path on its last line.
#   scripts/package.sh            (BUILD_DIR as scripts/build.sh; the package lands there)
# Needs dpkg-dev (dpkg-shlibdeps works out the dependencies from the binaries); scripts/install-deps.sh.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
command -v dpkg-shlibdeps >/dev/null || { echo "package: dpkg-shlibdeps is missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what the package holds; an existing build keeps its other targets.
cmake --build "$BUILD_DIR" -j "$(nproc)" --target arfolyam zwincred arfolyam_package_files
rm -f "$BUILD_DIR"/arfolyam_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >cpack.log) || { cat "$BUILD_DIR/cpack.log" >&2; exit 1; }
ls "$BUILD_DIR"/arfolyam_*.deb
