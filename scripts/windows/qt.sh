#!/bin/sh
# Builds Qt for 64-bit Windows from Debian's own source package of qtbase, once, into a cache folder
# outside the checkout (ARFOLYAM_WIN_CACHE, default ~/.cache/arfolyam-win), keyed by the version; a later
# run finds it there and does nothing. Needs the cross tools of scripts/windows/deps.sh.
#   qt.sh            prints the install prefix on its last line
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${ARFOLYAM_WIN_CACHE:-$HOME/.cache/arfolyam-win}
version=6.4.2
debver=6.4.2+dfsg-10
prefix=$cache/qt-$version-mingw
work=$cache/qt-$version-build
mkdir -p "$cache"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# One build at a time per cache: a second run waits for the first and then finds its result.
if [ -z "${ARFOLYAM_QT_LOCKED:-}" ]; then
    exec env ARFOLYAM_QT_LOCKED=1 flock "$cache/qt-$version.lock" sh "$0" "$@"
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# The cross toolchain file the Qt install records: keep it at a fixed place in the cache, so a cached Qt
# stays usable from any checkout.
toolchain=$cache/mingw-toolchain.cmake
cp "$here/mingw-toolchain.cmake" "$toolchain"

if [ ! -d "$work/src" ]; then
    rm -rf "$work"
    mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/dl"
    # A private deb-src list for the same archive and suite the system's own list names; the system's apt
    # sources stay untouched.
    sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources | head -n 1 >"$work/uri"
    uri=$(cat "$work/uri")
    [ -n "$uri" ] || { echo "qt.sh: no archive address in /etc/apt/sources.list.d/debian.sources" >&2; exit 1; }
    cat >"$work/apt/sources.list.d/src.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    : >"$work/apt/sources.list"
    aptopts="-o Dir::Etc::sourcelist=$work/apt/sources.list -o Dir::Etc::sourceparts=$work/apt/sources.list.d -o Dir::State::Lists=$work/apt/lists"
    # shellcheck disable=SC2086
    apt-get $aptopts update -qq
    # shellcheck disable=SC2086
    (cd "$work/dl" && apt-get $aptopts source --download-only "qt6-base=$debver")
    (cd "$work/dl" && dpkg-source --no-check -x qt6-base_*.dsc "$work/src")
    # Without Direct2D the DirectWrite font database is not built, but the platform plugin still names it.
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$work/src/src/plugins/platforms/windows/qwindowsintegration.cpp"
    grep -c 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' \
        "$work/src/src/plugins/platforms/windows/qwindowsintegration.cpp" | grep -q '^2$' \
        || { echo "qt.sh: the Direct2D patch did not apply" >&2; exit 1; }
fi

rm -rf "$work/build"
mkdir -p "$work/build"
cd "$work/build"
"$work/src/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr -release -shared \
    -nomake tests -nomake examples -cmake-generator Ninja -no-opengl -no-feature-vulkan -no-direct2d \
    -no-dbus -no-icu -no-feature-sql -no-feature-concurrent \
    -no-feature-printsupport -schannel -no-openssl -no-feature-brotli -no-zstd \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -no-freetype -no-feature-tabletevent \
    -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
cmake --build . --parallel "${ARFOLYAM_WIN_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 \
    || { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install . >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
touch "$prefix/.complete"
rm -rf "$work/build"
echo "$prefix"
