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
# use_tls=0: the leak checker's walk over dynamically loaded thread-local blocks crashes ("Tracer
# caught signal 11") in jobs whose plug-ins pull in libraries with TLS (the database client's
# gnutls/p11-kit chain); without that walk it can only report more, never fewer, leaks.
if [ "${ONYX_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:use_tls=0} \
    run_suite "$here/build-sanitize" -DONYX_SANITIZE=ON -DONYX_BENCHMARKS=OFF
fi
