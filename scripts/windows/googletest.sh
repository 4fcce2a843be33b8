#!/bin/sh
# Builds GoogleTest for 64-bit Windows from the sources Debian's googletest package ships
# (/usr/src/googletest), once per version, into the cache folder (ARFOLYAM_WIN_CACHE, default
# ~/.cache/arfolyam-win). Prints the install prefix on its last line.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${ARFOLYAM_WIN_CACHE:-$HOME/.cache/arfolyam-win}
version=$(dpkg-query -W -f '${Version}' googletest)
prefix=$cache/googletest-$version-mingw
work=$cache/googletest-$version-build
mkdir -p "$cache"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$work" "$prefix"
cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >"$cache/googletest-configure.log" 2>&1 \
    || { tail -n 40 "$cache/googletest-configure.log" >&2; exit 1; }
cmake --build "$work" --parallel "${ARFOLYAM_WIN_JOBS:-$(nproc)}" >"$cache/googletest-build.log" 2>&1 \
    || { tail -n 40 "$cache/googletest-build.log" >&2; exit 1; }
cmake --install "$work" >/dev/null
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
