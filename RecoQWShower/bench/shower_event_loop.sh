#!/usr/bin/env bash
# The shower builder's event loop on far-detector samples: beam electron-neutrino CC interactions
# (one slice per event, about 2 GeV), busy slices of thirty particles and the main job's spills. Prints the builder's time per
# event, slices per second and its cell calibrations per (cell, prong) pair. A benchmark, never a
# test: times depend on the machine.   usage: shower_event_loop.sh [events] (the main job: its 3 spills)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
n=${1:-200}
# shellcheck disable=SC1091
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
report() {  # name log
  awk -v name="$1" '
    /^TimeReport +[0-9].*RecoQWShower\/recoqwshower/ { calls = $2; per = $3; total = $4 }
    /^RecoQWShower: / { slices = $2; pairs = $7; ratio = $14; sub(/\(/, "", ratio) }
    END { printf "%s: %d events, builder %.2f ms per event, %d slices, %.0f slices/s, %s calibrations per (cell, prong) pair (%d pairs, %.0f per slice)\n",
                 name, calls, per * 1000, slices, (total > 0 ? slices / total : 0), ratio, pairs, (slices > 0 ? pairs / slices : 0) }' "$2"
}
printf '%s\n' '#include "validation/showers_fd.fcl"' 'physics.producers.generator: @local::road.generator' \
  'physics.producers.generator.EventsPerSpill: 1' 'physics.producers.generator.GenFlavors: [12]' \
  'physics.producers.generator.ProcessSelection: "CC"' 'physics.analyzers: {}' 'physics.checks: []' \
  'physics.end_paths: []' > nue.fcl
art -c nue.fcl -n "$n" > nue.log 2>&1 || { tail -n 30 nue.log; exit 1; }
report "electron-neutrino CC" nue.log
# A busy slice: thirty 3 GeV/c charged pions and electrons from one vertex (the pairs per slice
# show its size).
printf '%s\n' '#include "validation/showers_fd.fcl"' \
  'physics.producers.generator.PDG: [211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11, 211, 11]' \
  'physics.producers.generator.P0: [3.0]' 'physics.producers.generator.SigmaP: [0]' \
  'physics.producers.generator.SigmaX: [0]' 'physics.producers.generator.SigmaY: [0]' \
  'physics.producers.generator.SigmaZ: [0]' 'physics.producers.generator.SigmaThetaXZ: [40]' \
  'physics.producers.generator.SigmaThetaYZ: [40]' 'physics.analyzers: {}' 'physics.checks: []' \
  'physics.end_paths: []' > busy.fcl
art -c busy.fcl -n "$(( n / 20 > 3 ? n / 20 : 3 ))" > busy.log 2>&1 || { tail -n 30 busy.log; exit 1; }
report "busy slices" busy.log
art -c main.fcl > main.log 2>&1 || { tail -n 30 main.log; exit 1; }
report "main-job spills" main.log
