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
# intercept_tls_get_addr=0: the leak checker's record of dynamically allocated thread-local
# blocks goes wrong with this glibc, and its walk over them then crashes ("Tracer caught signal
# 11") in jobs whose plug-ins pull in libraries with TLS (the database client's gnutls/p11-kit
# chain). Static TLS and every thread's stack are still scanned.
if [ "${ONYX_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp} \
    run_suite "$here/build-sanitize" -DONYX_SANITIZE=ON -DONYX_BENCHMARKS=OFF
fi
