#!/bin/sh
# Installs what the Windows build and its tests under Wine need, Debian packages only (run as root):
# the MinGW-w64 cross compilers, NSIS, Wine, Ninja, the host Qt tools (moc, rcc, uic) and the tools that
# unpack Debian source packages.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64 mingw-w64-tools binutils-mingw-w64-x86-64 \
    nsis wine64 wine ninja-build cmake dpkg-dev xz-utils perl python3 \
    qt6-base-dev qt6-base-dev-tools libgl-dev googletest libsimpleini-dev firebird-dev \
    xvfb xauth x11-apps imagemagick fonts-dejavu-core openssl ca-certificates
