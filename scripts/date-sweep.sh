#!/bin/sh
# Runs the ctest suite of a build once on each of a list of clocks, to show that it holds whatever day it
# is run on. Every process of a run (ctest, the test programs, the tests' Firebird server, the openssl
# tool that makes the test certificates, the program under test) starts its clock at the given local
# moment through libfaketime; the monotonic clock is left alone, so timeouts and pauses keep real time
# (and libfaketime's "monotonic fix" is turned off: with it, a timed wait on the monotonic clock returns at
# once, so a thread's join gives up and the thread outlives its program).
# A test that fixes the program's day for itself (FAKETIME in the program's environment) still does.
#
#   scripts/date-sweep.sh [-R regex] [-L label] [clock ...]
#
# A clock is a local "yyyy-MM-dd hh:mm"; without any, the days of DEFAULT_CLOCKS below. -R and -L pass
# through to ctest (a part of the suite). The build is $BUILD_DIR (default ./build, made by
# scripts/build.sh); JOBS sets ctest's -j (default 8). Each clock's output goes to
# $BUILD_DIR/date-sweep/<clock>.log; the end lists every clock with its result. The exit status is 0 when
# the suite passed on every clock.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-8}
FAKETIME_LIB=${FAKETIME_LIB:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}

# New Year's Day; the year's first banking day before and after the banks publish; Good Friday and
# Easter Monday; a Saturday after a holiday (23 October 2026 is a Friday); the eve and the day of
# 20 August and the day after it; the year's last day; a leap day.
DEFAULT_CLOCKS="2027-01-01 10:00
2027-01-04 06:00
2027-01-04 14:00
2026-04-03 10:00
2026-04-06 10:00
2026-10-24 10:00
2026-08-20 10:00
2026-08-21 10:00
2026-12-31 16:00
2028-02-29 10:00"

usage() {
    echo "usage: $0 [-R regex] [-L label] [\"yyyy-MM-dd hh:mm\" ...]" >&2
    exit 2
}

regex=""
label=""
while [ $# -gt 0 ]; do
    case $1 in
    -R)
        [ $# -ge 2 ] || usage
        regex=$2
        shift 2
        ;;
    -L)
        [ $# -ge 2 ] || usage
        label=$2
        shift 2
        ;;
    -h | --help) usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
    esac
done

[ -f "$FAKETIME_LIB" ] || {
    echo "date-sweep: $FAKETIME_LIB is missing (scripts/install-deps.sh installs libfaketime)" >&2
    exit 1
}
[ -f "$BUILD_DIR/CTestTestfile.cmake" ] || {
    echo "date-sweep: no build in $BUILD_DIR; run scripts/build.sh first" >&2
    exit 1
}

clocks=$(mktemp)
trap 'rm -f "$clocks"' EXIT
if [ $# -gt 0 ]; then
    for clock in "$@"; do printf '%s\n' "$clock"; done >"$clocks"
else
    printf '%s\n' "$DEFAULT_CLOCKS" >"$clocks"
fi
while IFS= read -r clock; do
    case $clock in
    [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\ [0-9][0-9]:[0-9][0-9]) ;;
    *)
        echo "date-sweep: \"$clock\" is not a local \"yyyy-MM-dd hh:mm\"" >&2
        exit 2
        ;;
    esac
done <"$clocks"

logs=$BUILD_DIR/date-sweep
mkdir -p "$logs"
summary=""
failed=0
while IFS= read -r clock; do
    log=$logs/$(printf '%s' "$clock" | tr ' :' '_-').log
    echo "date-sweep: $clock ..." >&2
    faked() {
        env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@$clock:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
            FAKETIME_FORCE_MONOTONIC_FIX=0 "$@"
    }
    # The clock the run's processes see, as the log's first line: a clock that did not take is a failure.
    seen=$(faked date '+%Y-%m-%d %H:%M')
    echo "date-sweep: the processes' clock starts at $seen" >"$log"
    # ctest reads nothing from standard input; the list of clocks is being read from it.
    if [ "$seen" != "$clock" ]; then
        echo "date-sweep: libfaketime did not set the clock to $clock" >>"$log"
        result="FAILED"
        failed=1
    elif (cd "$BUILD_DIR" &&
        faked env QT_QPA_PLATFORM=offscreen ctest -j "$JOBS" --timeout 600 --output-on-failure \
            ${regex:+-R "$regex"} ${label:+-L "$label"}) \
        </dev/null >>"$log" 2>&1; then
        result="passed"
    else
        result="FAILED"
        failed=1
    fi
    detail=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no ctest summary")
    summary="$summary$clock  $result  $detail  ($log)
"
    grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|Exception|SEGFAULT|Subprocess aborted)\)' "$log" \
        | sed "s/^/    $clock: /" >&2 || true
done <"$clocks"

printf '%s' "$summary"
exit $failed
