#!/usr/bin/env bash
# Trains the neutral-pion classifier "pi0BDT_20130114.weights.xml" on the project's far-detector
# beam simulation, calibrated as the default job calibrates: neutral-current and muon-neutrino CC
# interactions (job/training/pi0_bdt_sample_fd.fcl, in pieces as job/training/sample-pieces.sh
# makes them; seeds 531001-532034 for the default four pieces of each kind), the mass study's
# "mpi0/TrainingTree" (class HasPi0: a primary neutral pion decaying to two photons) trained by
# mva_train on Calibration/training/pi0_recipes.fcl into OUTPUT_DIR; with -u the file is copied to
# Calibration/data/, where the jobs' links point.
#
#   make-pi0-bdt.sh [-n EVENTS] [-j JOBS] [-o OUTPUT_DIR] [-w WORK_DIR] [-m MIN_EVENTS_PER_CLASS] [-u]
#
# EVENTS of each kind (4000) in JOBS pieces (4, at most 4 at once); WORK_DIR
# $ONYX_BUILD_DIR/pi0_bdt_files, OUTPUT_DIR WORK_DIR/files. The sample jobs book the committed file
# (the study's inputs do not depend on it); -m lowers the training's minimum of events per class
# (small trial runs only).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=4000 jobs=4 out="" work="" update=0 min_class=100
while getopts "n:j:o:w:m:u" opt; do
  case $opt in
    n) events=$OPTARG ;; j) jobs=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;; m) min_class=$OPTARG ;; u) update=1 ;;
    *) echo "usage: $0 [-n events] [-j jobs] [-o output_dir] [-w work_dir] [-m min_per_class] [-u]" >&2; exit 2 ;;
  esac
done
for v in "$events" "$jobs" "$min_class"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "make-pi0-bdt: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
weights="$here/Calibration/data/pi0BDT_20130114.weights.xml"
[ -f "$weights" ] || { echo "make-pi0-bdt: no classifier file $weights" >&2; exit 1; }
# shellcheck source=../../job/training/sample-pieces.sh
source "$here/job/training/sample-pieces.sh"
work=$(made_dir "${work:-$build/pi0_bdt_files}")
out=$(made_dir "${out:-$work/files}")
build_env Calibration job/training job
pi0_lines() {  # kind
  echo '#include "pi0_bdt_sample_fd.fcl"'
  case $1 in
    nc) ;;
    numu) echo 'physics.producers.generator.GenFlavors: [14, -14]'
          echo 'physics.producers.generator.ProcessSelection: "CC"' ;;
    *) echo "make-pi0-bdt: unknown kind $1" >&2; return 1 ;;
  esac
}
started=$(date +%s)
piece_links=("$weights")
samples train 531000 "$events" "$jobs" pi0_lines nc numu
{
  echo '#include "training/pi0_recipes.fcl"'
  echo "recipes[0].input.files: $(sample_files train pi0_bdt_sample_fd.root)"
  echo "recipes[0].min_events_per_class: $min_class"
} > "$work/pi0_recipes_run.fcl"
trained=$(date +%s)
(cd "$work" && nice mva_train --output-dir "$out" pi0_recipes_run.fcl > train.log 2>&1) ||
  { echo "make-pi0-bdt: training FAILED:" >&2; tail -n 20 "$work/train.log" >&2; exit 1; }
grep -h "ROC\|train," "$work/train.log" || true
echo "make-pi0-bdt: training $(( $(date +%s) - trained )) s"
if [ $update = 1 ]; then
  cp "$out/pi0BDT_20130114.weights.xml" "$here/Calibration/data/"
  echo "make-pi0-bdt: Calibration/data/pi0BDT_20130114.weights.xml updated"
fi
echo "make-pi0-bdt: $out/pi0BDT_20130114.weights.xml ($(( $(date +%s) - started )) s)"
