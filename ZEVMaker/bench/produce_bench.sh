#!/usr/bin/env bash
# Cost of the summary producer's produce on a far-detector-sized event: 100 planted slices of
# about 1000 hits each (10^5 hits), 20 of them written (the other 80 flagged noise), every
# per-slice record of the test planter present. Prints art's time per event of the producer and
# per written record. Run from the build tree: bash produce_bench.sh <build dir> [events]
set -euo pipefail
build=$1 events=${2:-5}
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo '#include "ZEVMaker/test/jobs/zevmaker_records.fcl"'
  echo 'services.Geometry: @local::standard_geometry_fd'
  echo "source: { module_type: EmptyEvent maxEvents: $events firstRun: 1 }"
  printf 'physics.producers.calhit.Slices: ['
  for s in $(seq 0 99); do
    x=$(( -700 + s * 14 ))
    noise=false; [ "$s" -ge 20 ] && noise=true
    [ "$s" -gt 0 ] && printf ', '
    printf '{ Lines: [[%d, -600, 1, %d, 600, 5900]] Noise: %s }' "$x" "$((x + 5))" "$noise"
  done
  echo ']'
  echo 'physics.producers.zev.ZEVFilename: "bench_summary.root"'
} > "$work/bench.fcl"
# shellcheck disable=SC1091
source "$build/setup.sh"
cd "$work"
${ONYX_BENCH_WRAP:-} env FHICL_FILE_PATH="$work:$here:$here/ZEVMaker" art -c bench.fcl > bench.log 2>&1 || { tail -n 30 bench.log; exit 1; }
grep -E '^TimeReport .*(ZEVMaker|PlantedHits|ZEVRecordPlanter)/' bench.log
awk '/^TimeReport .*ZEVMaker\/zev/ { printf "produce %.1f ms per event, %.0f us per written record (20 per event)\n", $3 * 1000, $3 * 1e6 / 20 }' bench.log
grep -o 'Summary records: [0-9]* in [0-9]* events' bench.log
