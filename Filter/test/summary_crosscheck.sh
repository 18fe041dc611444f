#!/bin/bash
# Cross-check of the summary-variable filter with the main job's summary file: for each
# expression (integer-valued variables, so float narrowing cannot split a decision), the filter
# run on the main job's event file keeps exactly the events in which the summary file holds a
# passing record.
#   summary_crosscheck.sh <art> <zev_summary_select> <job.fcl> <main run dir> <work dir>
set -euo pipefail
art=$1 select=$2 job=$3 run=$4 work=$5
mkdir -p "$work"
cd "$work"
ln -sf "$run/main_events.root" main_events.root
expressions=(
  "rec.slc.nhit > 0"
  "rec.slc.nhit > 60"
  "rec.slc.nhit > 110"
  "rec.slc.nhit > 60 && rec.slc.ncalhit < 150"
  "rec.slc.nmiphit > 10 || rec.trk.nkalman > 0"
  "rec.trk.nkalman > 0"
  "rec.trk.ndiscrete > 0 && rec.vtx.nelastic > 0"
  "rec.vtx.nelastic == 1 && rec.trk.ndiscrete > 1"
  "rec.trk.ndiscrete2d > 1"
  "rec.trk.ncosmic > 0 && rec.slc.nhit < 60"
  "rec.hdr.subevt == 2 && rec.hdr.run > 0"
  "rec.hdr.subevt > 2"
  "rec.sel.rvp.ncell > 100"
  "rec.sel.rvp.ncell > 200"
  "rec.slc.nhit > 100000"
)
failures=0
n=0
for e in "${expressions[@]}"; do
  n=$((n + 1))
  printf '#include "%s"\nphysics.filters.zevfilter.Expression: "%s"\n' "$job" "$e" > "check$n.fcl"
  "$art" -c "check$n.fcl" > "check$n.out" 2> "check$n.err" || { echo "job $n failed: $e"; tail -5 "check$n.err"; exit 1; }
  got=$(grep -E '^Run [0-9]+, Subrun [0-9]+, Event [0-9]+(, Slice [0-9]+|: No matching slices)' "check$n.err" |
        sed -E 's/, Slice [0-9]+:.*$/: pass/; s/: No matching slices$/: fail/')
  want=$("$select" "$run/main_summary.root" "$e")
  if [ "$got" = "$want" ]; then
    echo "agree: $e: $(echo "$want" | tr '\n' ' ')"
  else
    echo "DISAGREE: $e"; echo " filter:  $got"; echo " summary: $want"; failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] && echo "summary cross-check passed ($n expressions)"
