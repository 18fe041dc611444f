#!/usr/bin/env bash
# Trains the neutral-pion classifier "pi0BDT_20130114.weights.xml" on the project's fixture
# simulation: the signal and background samples of Calibration/training/ run at once (each
# books the file already in OUTPUT_DIR, the bootstrap one at first, linked into the work
# directory), then mva_train on pi0_recipes.fcl writes the trained file into OUTPUT_DIR and
# prints its test ROC area; a short signal job then books the trained file. With -r, a test ROC
# area below MIN_ROC ends it non-zero.
#
#   train-pi0-bdt.sh [-n EVENTS] [-o OUTPUT_DIR] [-w WORK_DIR] [-m MIN_EVENTS_PER_CLASS] [-r MIN_ROC]
#
# EVENTS per sample (1000), OUTPUT_DIR $ONYX_BUILD_DIR/weights, WORK_DIR OUTPUT_DIR/pi0_work.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=1000 out="" work="" min_class=100 min_roc=""
while getopts "n:o:w:m:r:" opt; do
  case $opt in
    n) events=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;; m) min_class=$OPTARG ;; r) min_roc=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-o output_dir] [-w work_dir] [-m min_per_class] [-r min_roc]" >&2; exit 2 ;;
  esac
done
out=${out:-$build/weights}
work=${work:-$out/pi0_work}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)
work=$(cd "$work" && pwd)
weights="$out/pi0BDT_20130114.weights.xml"
[ -f "$weights" ] || { echo "train-pi0-bdt: no classifier file $weights (build bootstrap_weights first)" >&2; exit 1; }
# shellcheck disable=SC1091
source "$build/setup.sh"
export ONYX_BUILD_DIR=$build
export FHICL_FILE_PATH="$here/Calibration:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
cp "$weights" "$work/pi0BDT_20130114.weights.xml"  # the jobs book this copy; training rewrites $out's
started=$(date +%s)

run_sample() {  # config
  local name
  name=$(basename "$1" .fcl)
  if ! (cd "$work" && art -c "training/$1" -n "$events" > "$name.log" 2>&1); then
    echo "train-pi0-bdt: sample job $name FAILED; the end of $work/$name.log:" >&2
    tail -n 30 "$work/$name.log" >&2
    return 1
  fi
}
run_sample pi0_sample_signal_fd.fcl & signal=$!
run_sample pi0_sample_bg_fd.fcl & bg=$!
status=0
wait $signal || status=1
wait $bg || status=1
[ $status -eq 0 ] || exit 1
echo "train-pi0-bdt: samples of $events events in $(( $(date +%s) - started )) s"

{
  echo '#include "training/pi0_recipes.fcl"'
  echo "recipes[0].min_events_per_class: $min_class"
} > "$work/pi0_recipes_run.fcl"
(cd "$work" && mva_train --output-dir "$out" pi0_recipes_run.fcl > train.log 2>&1) ||
  { echo "train-pi0-bdt: training FAILED:" >&2; tail -n 20 "$work/train.log" >&2; exit 1; }
grep -h "ROC\|events\|train," "$work/train.log" | head -n 10 || true
roc=$(sed -n 's/.*test ROC area \([0-9.]*\).*/\1/p' "$work/train.log" | head -n 1)
if [ -n "$min_roc" ] && ! awk -v a="${roc:-0}" -v m="$min_roc" 'BEGIN { exit !(a >= m) }'; then
  echo "train-pi0-bdt: test ROC area ${roc:-missing} is below $min_roc" >&2
  exit 1
fi
cp "$weights" "$work/pi0BDT_20130114.weights.xml"
(cd "$work" && art -c training/pi0_sample_signal_fd.fcl -n 20 -T pi0_check.root > pi0_check.log 2>&1) ||
  { echo "train-pi0-bdt: the trained file does not book; the end of $work/pi0_check.log:" >&2
    tail -n 20 "$work/pi0_check.log" >&2; exit 1; }
echo "train-pi0-bdt: $weights trained ($(( $(date +%s) - started )) s)"
