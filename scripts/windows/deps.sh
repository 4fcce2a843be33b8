#!/bin/sh
# Installs what the Windows build and its tests under Wine need, Debian packages only (run as root):
# the MinGW-w64 cross compilers, NSIS, Wine, Ninja, the host Qt tools (moc, rcc, uic) and the tools that
# unpack Debian source packages; Wine's own fonts (without them Wine draws capital accented letters
# without their accents); xdotool, which drives the window on the tests' virtual display; the Linux
# Firebird server and tools (the tests' server; gpre and isql for the Windows client's build).
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64 mingw-w64-tools binutils-mingw-w64-x86-64 \
    nsis wine64 wine ninja-build cmake dpkg-dev xz-utils perl python3 \
    qt6-base-dev qt6-base-dev-tools libgl-dev googletest libsimpleini-dev firebird-dev \
    xvfb xauth x11-apps xdotool imagemagick fonts-dejavu-core fonts-wine openssl ca-certificates \
    firebird3.0-server firebird3.0-utils
