#!/bin/sh
# Installs, builds and runs the whole test suite, and the tests that take the day they run on again on two
# other days (scripts/date-sweep.sh); as root, then the Debian package's test
# (scripts/package-test.sh: build, lintian, install, an unattended run as an ordinary user, purge;
# ARFOLYAM_SKIP_PACKAGE=1 leaves it out); then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh; ARFOLYAM_SKIP_SANITIZE=1 leaves it out); then the
# Windows build and its tests under Wine (scripts/windows/build.sh and test.sh; ARFOLYAM_SKIP_WINDOWS=1
# leaves them out). The tests start their own Firebird server and bank fixture servers on 127.0.0.1 and
# stop them again.
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then sh scripts/install-deps.sh; fi
export QT_QPA_PLATFORM=offscreen
# Qt, GoogleTest and the Firebird client for the Windows build take most of its time and need nothing of
# the Linux suite: they are made beside it, at the lowest priority, in what the suite leaves idle (its
# tests mostly wait for servers), into ARFOLYAM_WIN_CACHE; the Windows build below then finds them there.
windows_prepare=
if [ "${ARFOLYAM_SKIP_WINDOWS:-0}" != 1 ]; then
    prepare_log=${TMPDIR:-/tmp}/arfolyam-windows-prepare.$$.log
    nice -n 19 sh -c 'set -e
        if [ "$(id -u)" = 0 ]; then sh scripts/windows/deps.sh; fi
        sh scripts/windows/qt.sh
        sh scripts/windows/googletest.sh
        sh scripts/windows/fbclient.sh' >"$prepare_log" 2>&1 &
    windows_prepare=$!
fi
sh scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j 2 --timeout 600)
# The tests that take the day they run on, rather than a day of their own, once more on two other days, every
# process under libfaketime (scripts/date-sweep.sh): New Year's Day, a holiday before the year's first
# banking day, and Good Friday, a banking day between holidays. ARFOLYAM_SKIP_DAYS=1 leaves it out.
DAYS_TESTS='^(ProgramTest|EcbProgramTest|UnattendedTest|WindowTest|SourcesTest|ConcurrentRunsTest|StoppedRunTest|RunLogTest|SessionFixture|HttpClient|WizardTest|RunLog|Clock)\.'
if [ "${ARFOLYAM_SKIP_DAYS:-0}" != 1 ]; then
    JOBS=2 sh scripts/date-sweep.sh -R "$DAYS_TESTS" "2027-01-01 10:00" "2026-04-03 10:00"
fi
if [ "${ARFOLYAM_SKIP_PACKAGE:-0}" != 1 ]; then
    if [ "$(id -u)" = 0 ]; then
        bash scripts/package-test.sh
    else
        echo "test: the package test needs root (it installs the package); left out" >&2
    fi
fi
if [ "${ARFOLYAM_SKIP_SANITIZE:-0}" != 1 ]; then sh scripts/sanitize.sh; fi
# The Windows build (Qt, GoogleTest and the Firebird client for the target cached in ARFOLYAM_WIN_CACHE)
# and its tests under Wine, against the Linux build's stand-ins; ARFOLYAM_SKIP_WINDOWS=1 leaves them out.
if [ -n "$windows_prepare" ]; then
    if ! wait "$windows_prepare"; then
        tail -n 40 "$prepare_log" >&2
        echo "test: Qt, GoogleTest or the Firebird client for Windows could not be made ($prepare_log)" >&2
        exit 1
    fi
    rm -f "$prepare_log"
    ARFOLYAM_SKIP_DEPS=1 sh scripts/windows/build.sh
    ARFOLYAM_LINUX_BUILD="$PWD/${BUILD_DIR:-build}" sh scripts/windows/test.sh
fi
