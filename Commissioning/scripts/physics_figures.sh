#!/bin/bash
# The commissioning physics figures on simulated prototype cosmics:
#   physics_figures.sh BUILD_DIR [EVENTS]   (default 5000 events; run in a scratch directory)
# prints the mean tstop of the low-energy study's Michel candidates (expected 1.5-3.5 us) and the
# cosmic rate of the rate metrics beside the generator's muon rate through the top face
# (flux 1 /cm2/min over 2 x 192.5 cm x 851.7 cm; every generated muon enters through the top).
set -euo pipefail
build=$1 events=${2:-5000}
src=$(cd "$(dirname "$0")/../.." && pwd)
export FHICL_FILE_PATH="$src/job:$src:." FW_SEARCH_PATH="$build:$src" CET_PLUGIN_PATH="$build/lib"
sed "s/maxEvents: 20/maxEvents: $events/; s/WriteToDB: 1/WriteToDB: 0/" \
  "$src/Commissioning/test/jobs/commissioning_rozi.fcl" > figures.fcl
cat >> figures.fcl <<'FCL'
physics.analyzers.leana.DumpMichel: 1
physics.studies: [ cosmicmetrics, leana ]
FCL
"$build/bin/art" -c figures.fcl > figures.out 2> figures.err
sed -n 's/.*(dstop,tstop)=(\([^,]*\),\([^)]*\)).*/\2/p' figures.out |
  awk '{ s += $1; ss += $1 * $1; n++ }
       END { if (n == 0) { print "Michel candidates: none"; exit }
             m = s / n; e = (n > 1) ? sqrt((ss / n - m * m) / (n - 1)) : 0
             printf "Michel candidates: %d, mean tstop %.3f +- %.3f us\n", n, m, e }'
grep "^The cosmic rate is therefore" figures.out
awk 'BEGIN { printf "generator muon rate through the top face: %.1f Hz\n", 1.0 / 60 * 385 * 851.7 }'
