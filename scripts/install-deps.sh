#!/bin/sh
# Installs everything the build, the tests, the benchmarks, the demo and the Debian package (its build,
# lintian, the installed-package test) need on Debian 12 (run as root).
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    build-essential cmake pkg-config ca-certificates openssl \
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev \
    libssl-dev libsimpleini-dev \
    firebird-dev libfbclient2 firebird3.0-server firebird3.0-server-core firebird3.0-utils \
    googletest libgtest-dev libbenchmark-dev python3 libfaketime \
    fonts-dejavu-core \
    xvfb x11-apps xauth \
    clang-14 libclang-rt-14-dev llvm-14 \
    dpkg-dev lintian man-db adduser passwd xdotool
