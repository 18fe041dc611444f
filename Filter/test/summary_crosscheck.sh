#!/bin/bash
# Cross-check of the summary-variable filter with the main job's summary file: for each
# expression (integer-valued variables, so float narrowing cannot split a decision), the filter
# run on the main job's event file keeps as many events as the summary file has events holding a
# passing record (the main job's file holds one spill, so this is the same event).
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
# One job: expression k in filter z<k> on its own path p<k>; the job's path summary gives the
# events each kept, the summary file the events holding a passing record.
{
  printf '#include "%s"\n' "$job"
  n=0
  for e in "${expressions[@]}"; do
    n=$((n + 1))
    printf 'physics.filters.z%d: @local::standard_zevfilter\nphysics.filters.z%d.Expression: "%s"\nphysics.p%d: [ z%d ]\n' \
      "$n" "$n" "$e" "$n" "$n"
  done
  printf 'physics.p: @erase\nphysics.filters.zevfilter: @erase\nphysics.trigger_paths: [ %s ]\n' \
    "$(seq -s ', ' -f 'p%g' 1 "$n")"
} > check.fcl
"$art" -c check.fcl > check.out 2> check.err || { echo "the filter job failed"; tail -5 check.err; exit 1; }
failures=0
n=0
for e in "${expressions[@]}"; do
  n=$((n + 1))
  got=$(awk -v path="p$n" '$1 == "TrigReport" && $NF == path && NF == 6 { print $3 }' check.err)
  want=$("$select" "$run/main_summary.root" "$e" | grep -c ': pass$' || true)
  if [ "$got" = "$want" ]; then
    echo "agree: $e: $want event(s) kept"
  else
    echo "DISAGREE: $e: filter kept ${got:-?}, summary file passes $want"; failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] && echo "summary cross-check passed ($n expressions)"
