#!/usr/bin/env bash
# Builds the FHiCL parser fuzzer with clang (libFuzzer + AddressSanitizer + UBSan) in
# build-fuzz/ and runs it for ${FUZZ_SECONDS:-300} seconds on ${FUZZ_JOBS:-1} worker(s).
# An input that takes over 10 s or 2 GB counts as a fault. Needs Debian's libclang-rt-14-dev.
# Usage: standin/fhiclcpp/fuzz/run-fuzzer.sh [extra libFuzzer options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${ONYX_FUZZ_BUILD_DIR:-$root/build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DONYX_FUZZ=ON -DONYX_SANITIZE=ON -DONYX_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fhicl_parse_fuzzer
corpus="$build/fuzz/fhicl-corpus"
mkdir -p "$corpus"
parallel=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then parallel=(-fork="$FUZZ_JOBS"); fi
exec "$build/fuzz/fhicl_parse_fuzzer" "$corpus" "$here/corpus" -dict="$here/fhicl.dict" \
  -max_total_time="${FUZZ_SECONDS:-300}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "${parallel[@]}" "$@"
