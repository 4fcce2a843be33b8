#!/bin/sh
# The Windows build in one command (run as root on Debian 12, from the checkout):
#   sh scripts/windows/build.sh
# installs the Debian packages it needs (scripts/windows/deps.sh), builds Qt and GoogleTest for the target
# once into the cache folder (ARFOLYAM_WIN_CACHE, default ~/.cache/arfolyam-win; later runs reuse them),
# cross-builds the program, its console twin, zwincred and the tests into build-win/ with the repository's
# toolchain file, checks the installed tree's DLLs (check-imports.sh), makes the NSIS installer and prints
# where it is. ARFOLYAM_WIN_BUILD names another build folder; ARFOLYAM_SKIP_DEPS=1 skips the packages.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ARFOLYAM_WIN_BUILD:-$root/build-win}
start=$(date +%s)

if [ "${ARFOLYAM_SKIP_DEPS:-}" != 1 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        sh "$here/deps.sh"
    else
        echo "build.sh: not root, so the Debian packages are taken as installed (scripts/windows/deps.sh)" >&2
    fi
fi

qt=$(sh "$here/qt.sh" | tail -n 1)
gtest=$(sh "$here/googletest.sh" | tail -n 1)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$build" --parallel "${ARFOLYAM_WIN_JOBS:-$(nproc)}"
(cd "$build" && cpack -G NSIS >/dev/null)
installer=$(ls "$build"/arfolyam-*-win64.exe)
sh "$here/check-imports.sh" "$build/_CPack_Packages/win64/NSIS/$(basename "$installer" .exe)"

echo "build.sh: done in $(($(date +%s) - start)) s"
echo "build.sh: installer $installer ($(du -h "$installer" | cut -f1))"
