#!/usr/bin/env bash
# Trains the reconstructed-variable identifier's two classifier files on the project's own
# far-detector simulation, calibrated as the default job calibrates: samples of electron-neutrino
# CC (signal), muon-neutrino CC and NC interactions (RecVarPID/scripts/rvp-samples.sh; seeds
# 511001-513044 for the default five pieces of each kind), then mva_train on
# job/training/rvp_recipes.fcl writes BDT_12vars_20121102.xml and BDT_15vars_20130408.xml into
# OUTPUT_DIR; with -u they are copied to RecVarPID/data/, the files the jobs read.
#
#   train-rvp.sh [-n EVENTS] [-j JOBS] [-o OUTPUT_DIR] [-w WORK_DIR] [-m MIN_EVENTS_PER_CLASS] [-u]
#
# EVENTS of each kind (4000), in JOBS pieces each (5, at most 5 at once), OUTPUT_DIR WORK_DIR/files,
# WORK_DIR $ONYX_BUILD_DIR/rvp_files. The identifier in the sample jobs books the committed files
# (its inputs do not depend on them). The art program and the trainer come from $ONYX_BUILD_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=4000 jobs=5 out="" work="" min_class=100 update=0
while getopts "n:j:o:w:m:u" opt; do
  case $opt in
    n) events=$OPTARG ;; j) jobs=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;; m) min_class=$OPTARG ;;
    u) update=1 ;;
    *) echo "usage: $0 [-n events] [-j jobs] [-o output_dir] [-w work_dir] [-m min_per_class] [-u]" >&2; exit 2 ;;
  esac
done
for v in "$events" "$jobs" "$min_class"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "train-rvp: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
# shellcheck source=rvp-samples.sh
source "$here/RecVarPID/scripts/rvp-samples.sh"
work=$(made_dir "${work:-$build/rvp_files}")
out=$(made_dir "${out:-$work/files}")
build_env job
started=$(date +%s)

rvp_samples train 511000 "$events" "$jobs" "$here/RecVarPID/data"

{
  echo '#include "training/rvp_recipes.fcl"'
  for i in 0 1; do
    echo "recipes[$i].min_events_per_class: $min_class"
    echo "recipes[$i].input.files: $(sample_files train rvp_sample.root)"
  done
} > "$work/rvp_recipes_run.fcl"
trained=$(date +%s)
(cd "$work" && nice mva_train --output-dir "$out" rvp_recipes_run.fcl > train.log 2>&1) ||
  { echo "train-rvp: training FAILED:" >&2; tail -n 20 "$work/train.log" >&2; exit 1; }
grep -h "ROC\|events" "$work/train.log" | head -n 10 || true
echo "train-rvp: training $(( $(date +%s) - trained )) s"
if [ $update = 1 ]; then
  mkdir -p "$here/RecVarPID/data"
  cp "$out/BDT_12vars_20121102.xml" "$out/BDT_15vars_20130408.xml" "$here/RecVarPID/data/"
  echo "train-rvp: RecVarPID/data/ updated"
fi
echo "train-rvp: classifier files in $out ($(( $(date +%s) - started )) s)"
