#!/usr/bin/env bash
# Trains the reconstructed-variable identifier's two classifier files on the project's own
# simulation: the beam sample (job/training/rvp_sample_fd.fcl) and the signal sample
# (rvp_sample_signal_fd.fcl) run at once, then mva_train on job/training/rvp_recipes.fcl writes
# BDT_12vars_20121102.xml and BDT_15vars_20130408.xml into OUTPUT_DIR, replacing the bootstrap
# files there.
#
#   train-rvp.sh [-n EVENTS] [-o OUTPUT_DIR] [-w WORK_DIR] [-m MIN_EVENTS_PER_CLASS]
#
# EVENTS per sample (1000), OUTPUT_DIR $ONYX_BUILD_DIR/weights, WORK_DIR OUTPUT_DIR/rvp_work for
# the logs and the training trees; the art program and the trainer come from $ONYX_BUILD_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=1000 out="" work="" min_class=100
while getopts "n:o:w:m:" opt; do
  case $opt in
    n) events=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;; m) min_class=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-o output_dir] [-w work_dir] [-m min_per_class]" >&2; exit 2 ;;
  esac
done
out=${out:-$build/weights}
work=${work:-$out/rvp_work}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)
work=$(cd "$work" && pwd)
# shellcheck disable=SC1091
source "$build/setup.sh"
export ONYX_BUILD_DIR=$build
export FHICL_FILE_PATH="$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
started=$(date +%s)

run_sample() {  # config
  local name
  name=$(basename "$1" .fcl)
  if ! (cd "$work" && art -c "training/$1" -n "$events" > "$name.log" 2>&1); then
    echo "train-rvp: sample job $name FAILED; the end of $work/$name.log:" >&2
    tail -n 30 "$work/$name.log" >&2
    return 1
  fi
}
run_sample rvp_sample_fd.fcl & beam=$!
run_sample rvp_sample_signal_fd.fcl & signal=$!
status=0
wait $beam || status=1
wait $signal || status=1
[ $status -eq 0 ] || exit 1
echo "train-rvp: samples of $events events in $(( $(date +%s) - started )) s"

{
  echo '#include "training/rvp_recipes.fcl"'
  for i in 0 1; do echo "recipes[$i].min_events_per_class: $min_class"; done
} > "$work/rvp_recipes_run.fcl"
(cd "$work" && mva_train --output-dir "$out" rvp_recipes_run.fcl > train.log 2>&1) ||
  { echo "train-rvp: training FAILED:" >&2; tail -n 20 "$work/train.log" >&2; exit 1; }
grep -h "ROC\|roc\|area\|events" "$work/train.log" | head -n 10 || true
echo "train-rvp: classifier files in $out ($(( $(date +%s) - started )) s)"
