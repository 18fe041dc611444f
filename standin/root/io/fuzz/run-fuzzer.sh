#!/usr/bin/env bash
# Fuzz campaign of the parsers of outside input: builds the libFuzzer targets with clang
# (AddressSanitizer + UBSan) in build-fuzz/ and runs one of them for ${FUZZ_SECONDS:-300}
# seconds on ${FUZZ_JOBS:-1} worker(s), from a seed corpus of valid inputs.
# An input that takes over 10 s or 2 GB counts as a fault. Needs Debian's libclang-rt-14-dev.
# Usage: standin/root/io/fuzz/run-fuzzer.sh TARGET [extra libFuzzer options]
#   TARGET: root_io_fuzz (whole files), root_record_fuzz (one decompressed record),
#           root_gdml_fuzz, spill_file_fuzzer, bad_chan_file_fuzzer, table_definition_fuzzer,
#           conditions_csv_fuzzer, run_event_list_fuzzer, and the targets whose seeds are kept in
#           their package's fuzz/corpus (docs/fuzzing.md lists them all)
# Seeds: the ROOT-written files of ../shared/fixtures/root (and their records), the files the
# test suite writes in ONYX_SEED_BUILD_DIR (default build/), the corpora kept in the packages.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
target=${1:?usage: run-fuzzer.sh TARGET [libFuzzer options]}
shift
build=${ONYX_FUZZ_BUILD_DIR:-$root/build-fuzz}
seedBuild=${ONYX_SEED_BUILD_DIR:-$root/build}
fixtures=${ROOT_FIXTURES:-$root/../shared/fixtures/root}
if cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DONYX_FUZZ=ON -DONYX_SANITIZE=ON -DONYX_BENCHMARKS=OFF >/dev/null; then
  cmake --build "$build" --target "$target"
elif [ -x "$build/fuzz/$target" ]; then
  echo "run-fuzzer.sh: the tree does not configure now; running the $target built before" >&2
else
  exit 1
fi

corpus="$build/fuzz/$target-corpus"
seeds="$build/fuzz/$target-seeds"
mkdir -p "$corpus" "$seeds"
maxLen=65536
extra=()
case "$target" in
  root_io_fuzz)
    [ -d "$fixtures" ] && cp -f "$fixtures"/*.root "$seeds"/
    # sed, not head: head leaving early would end find by SIGPIPE, fatal under pipefail.
    find "$seedBuild" -name '*.root' -size -256k 2>/dev/null | sed -n 1,200p | while read -r f; do
      cp -f "$f" "$seeds/$(echo "$f" | md5sum | cut -c1-12).root"
    done
    maxLen=262144 ;;
  root_record_fuzz)
    files=()
    [ -d "$fixtures" ] && files+=("$fixtures"/*.root)
    while read -r f; do files+=("$f"); done < <(find "$seedBuild" -name '*.root' -size -256k 2>/dev/null | head -200)
    ((${#files[@]})) && python3 "$here/make-record-seeds.py" "$seeds" "${files[@]}" ;;
  root_gdml_fuzz)
    # The small geometries (slabs, test beam, 16-plane detectors) and inputs up to 64 kB: a full
    # detector file of thousands of volumes parses at a fraction of their rate.
    rm -f "$seeds"/neardet-*.gdml "$seeds"/fardet-*.gdml
    find "$seedBuild" "$root/standin/root/gdml" -name '*.gdml' -size -64k 2>/dev/null | sed -n 1,50p | while read -r f; do
      cp -f "$f" "$seeds/"
    done ;;
  table_definition_fuzzer)
    find "$root" -path "$root/build*" -prune -o -path '*/tables/*.xml' -print -o -path '*/ChannelInfo/*.xml' -print |
      while read -r f; do cp -f "$f" "$seeds/"; done
    maxLen=16384 ;;
  conditions_csv_fuzzer)
    cp -f "$root"/Database/test/fixtures/csv/*/*.csv "$seeds"/
    maxLen=16384 ;;
  run_event_list_fuzzer)
    printf '# run subrun event\n1000 1 5\n1000 1 7\n1001 2 3\n' >"$seeds/list"
    printf '1000 1 5 0\n1000 1 7 2\n# with slices\n1001 2 3 1\n' >"$seeds/sliced"
    maxLen=4096 ;;
  spill_file_fuzzer) cp -rf "$root/TolvBeam/fuzz/corpus/." "$seeds"/ ;;
  bad_chan_file_fuzzer) cp -rf "$root/BadChanList/fuzz/corpus/." "$seeds"/ ;;
  fhicl_parse_fuzzer)
    cp -rf "$root/standin/fhiclcpp/fuzz/corpus/." "$seeds"/
    extra+=(-dict="$root/standin/fhiclcpp/fuzz/fhicl.dict")
    maxLen=4096 ;;
  tmva_weight_file_fuzzer) cp -rf "$root/standin/root/tmva/fuzz/corpus/." "$root/standin/root/tmva/fuzz/regressions/." "$seeds"/ ;;
  mlp_weight_file_fuzzer) cp -rf "$root/standin/root/mlp/fuzz/corpus/." "$seeds"/; maxLen=8192 ;;
  hmatrix_file_fuzzer) cp -rf "$root/HMatrixE/fuzz/corpus/." "$seeds"/ ;;
  scan_record_fuzzer) cp -rf "$root/DSOResultPlotter/fuzz/corpus/." "$seeds"/; maxLen=16384 ;;
  monitor_block_fuzzer) cp -rf "$root/MonitorToolbox/fuzz/corpus/." "$seeds"/; maxLen=8192 ;;
  lem_library_files_fuzzer) cp -rf "$root/LEM/fuzz/corpus/." "$root/LEM/fuzz/regressions/." "$seeds"/; maxLen=131072 ;;
  display_request_fuzzer) cp -rf "$root/standin/nutools/EventDisplayBase/fuzz/corpus/." "$seeds"/; maxLen=4096 ;;
  likelihood_sample_fuzzer) cp -rf "$root/ReMId/fuzz/corpus/." "$root/ReMId/fuzz/regressions/." "$seeds"/; maxLen=32768 ;;
  g4_macro_fuzzer) cp -rf "$root/standin/geant4/fuzz/corpus/." "$seeds"/; maxLen=8192 ;;
  *) echo "run-fuzzer.sh: unknown target $target" >&2; exit 2 ;;
esac

parallel=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then parallel=(-fork="$FUZZ_JOBS"); fi
# Reports (crash-*, leak-*, timeout-*, oom-*) beside the corpus, never in the working directory.
artifacts="$build/fuzz/$target-artifacts"
mkdir -p "$artifacts"
exec "$build/fuzz/$target" "$corpus" "$seeds" -artifact_prefix="$artifacts/" \
  -max_total_time="${FUZZ_SECONDS:-300}" -max_len="$maxLen" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "${parallel[@]}" "${extra[@]}" "$@"
