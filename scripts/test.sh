#!/usr/bin/env bash
# Builds everything and runs all tests: first the optimised build, then (unless
# ONYX_SKIP_SANITIZE=1) the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ONYX_JOBS:-$(nproc)}

"$here/scripts/install-deps.sh"

run_suite() {
  local build=$1; shift
  ONYX_BUILD_DIR=$build "$here/scripts/build.sh" "$@"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --no-tests=error
}

run_suite "$here/build"
if [ "${ONYX_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp} \
    run_suite "$here/build-sanitize" -DONYX_SANITIZE=ON -DONYX_BENCHMARKS=OFF
fi
