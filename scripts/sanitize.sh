#!/bin/sh
# Builds the program and the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (or $SANITIZE_BUILD_DIR) and runs the suite there. Any sanitizer report fails the test
# that caused it (undefined behaviour aborts, a leak fails the process at exit). The suppressions in
# tests/sanitize/ cover only leaks of libraries we link and do not build; each entry says why.
set -eu
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${SANITIZE_BUILD_DIR:-build-asan}
export QT_QPA_PLATFORM=offscreen

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARFOLYAM_SANITIZE=ON
cmake --build "$BUILD" -j "$(nproc)"

# Inherited by every program the tests start (the arfolyam process of the end-to-end runs too).
# verify_asan_link_order=0: the end-to-end tests that fix the program's "today" preload libfaketime ahead of
# the sanitizer's runtime.
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD"
# A failed test runs once more: LeakSanitizer's own tracer now and then crashes ("Tracer caught signal
# 11") at the exit of a program whose Firebird engine threads are still winding down, which ends that
# program with status 1. A real report comes back on the second run and fails the test.
ctest --output-on-failure -j 2 --timeout 900 --repeat until-pass:2
