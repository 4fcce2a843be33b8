#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into ./build-fuzz (or $FUZZ_BUILD_DIR) and runs each for a bounded time on its seed corpus.
# Fails on the first finding (crash, sanitizer report, failed check, leak or timeout); the input that
# caused it is left in the build folder as crash-*, leak-*, timeout-* or oom-*.
#
#   sh scripts/fuzz.sh [seconds per target, default 60] [target...]
set -eu
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_PER_TARGET=${1:-60}
[ $# -gt 0 ] && shift
BUILD=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")
TARGETS=${*:-"fuzz_otp_reader fuzz_mnb_document fuzz_settings_files fuzz_decipher fuzz_command_line fuzz_format_settings"}

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DARFOLYAM_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target fuzz_all

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in $TARGETS; do
    # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
    work="$BUILD/corpus/$target"
    mkdir -p "$work" "$BUILD/findings/$target"
    echo "== $target: $SECONDS_PER_TARGET s"
    if ! (cd "$BUILD/findings/$target" &&
          "$BUILD/bin/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
              -max_len=65536 -print_final_stats=1 "$work" "$ROOT/tests/fuzz/corpus/$target" \
              2>"$BUILD/findings/$target.log"); then
        echo "!! $target: finding, see $BUILD/findings/$target.log and $BUILD/findings/$target/"
        tail -n 40 "$BUILD/findings/$target.log"
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$BUILD/findings/$target.log" | tail -n 2 || true
done
exit $status
