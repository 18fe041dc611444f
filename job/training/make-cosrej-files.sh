#!/usr/bin/env bash
# Makes the cosmic-rejection classifiers CC_BDTA.weights.xml (chosen track contained) and
# UC_BDTA.weights.xml (not contained) from the project's own far-detector simulation,
# reconstructed and calibrated as the default job does (the road's "kalmantrack" tracks, cosmic
# tracks and muon identification), and judges them on independent samples (docs/muon-neutrino.md,
# "Cosmic rejection: the committed classifiers", has the sizes, times and figures). Steps:
#   samples  beam muon-neutrino CC interactions, one per spill (cosrej_sample_beam.fcl, seeds
#            5610k1-5610k4 of piece k; signal) and cosmic muons in 20 us windows
#            (cosrej_sample_cosmic.fcl, seeds 5620k1-5620k4; background)
#   train    mva_train's recipes cosrej_cc and cosrej_uc of numu_recipes.fcl on those trees
#   check    the figures on independent samples (beam 5630k1-4, cosmic 5640k1-4) scored by the
#            files in WEIGHTS: cosrej_figures' signal efficiencies at fixed cosmic rejections
#
#   make-cosrej-files.sh [-s samples|train|check|all] [-b BEAM] [-k COSMIC] [-B CHECK_BEAM]
#                        [-K CHECK_COSMIC] [-j JOBS] [-w WORK_DIR] [-W WEIGHTS] [-S SEEDBASE] [-u]
#
# Sizes (events in all, split over JOBS pieces run at once under nice): -b 10000, -k 10000,
# -B 5000, -K 5000; JOBS 5. WORK_DIR: $ONYX_BUILD_DIR/cosrej_files. WEIGHTS (the files the check
# scores with): WORK_DIR/weights, where the train step writes. -S moves every seed base by
# SEEDBASE (reduced-size checks on samples of their own). -u copies the trained files to CosRej/data/.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
step=all nbeam=10000 ncos=10000 ncbeam=5000 nccos=5000 jobs=5 work="" weights="" shift_seed=0 update=0
while getopts "s:b:k:B:K:j:w:W:S:u" opt; do
  case $opt in
    s) step=$OPTARG ;; b) nbeam=$OPTARG ;; k) ncos=$OPTARG ;; B) ncbeam=$OPTARG ;; K) nccos=$OPTARG ;;
    j) jobs=$OPTARG ;; w) work=$OPTARG ;; W) weights=$OPTARG ;; S) shift_seed=$OPTARG ;; u) update=1 ;;
    *) echo "usage: $0 [-s samples|train|check|all] [-b n] [-k n] [-B n] [-K n] [-j jobs] [-w work_dir] [-W weights] [-S n] [-u]" >&2
       exit 2 ;;
  esac
done
case $step in all|samples|train|check) ;; *) echo "make-cosrej-files: unknown step $step" >&2; exit 2 ;; esac
for v in "$nbeam" "$ncos" "$ncbeam" "$nccos" "$jobs"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "make-cosrej-files: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
[[ $shift_seed =~ ^[0-9]+$ ]] || { echo "make-cosrej-files: -S takes a non-negative integer, not \"$shift_seed\"" >&2; exit 2; }
# pieces and its seeds (piece k of seed base B seeded B+10k+1 ... B+10k+4, the generator's under
# the key $genkey); every seed base is moved by -S.
# shellcheck source=sample-pieces.sh
source "$here/job/training/sample-pieces.sh"
work=$(made_dir "${work:-$build/cosrej_files}")
weights=$(made_dir "${weights:-$work/weights}")
build_env job/training job

# train RECIPE FILES...: mva_train on numu_recipes.fcl's RECIPE with its input files replaced.
train() {
  local r=$1; shift
  local list="" f i started
  for f in "$@"; do list+="${list:+, }\"$f\""; done
  i=$(grep -o 'name: "[a-z_0-9]*"' "$here/job/training/numu_recipes.fcl" | grep -n "\"$r\"" | cut -d: -f1)
  { echo "#include \"numu_recipes.fcl\""; echo "recipes[$(( i - 1 ))].input.files: [ $list ]"; } > "$work/recipe_$r.fcl"
  started=$(date +%s)
  (cd "$work" && nice mva_train --output-dir "$weights" --only "$r" "recipe_$r.fcl" > "train_$r.log" 2>&1) ||
    { echo "make-cosrej-files: training $r FAILED:" >&2; tail -n 20 "$work/train_$r.log" >&2; return 1; }
  grep -h "ROC\|events\|signal:" "$work/train_$r.log" | sed "s/^/  $r: /" || true
  echo "make-cosrej-files: mva_train $r $(( $(date +%s) - started )) s"
}

# (one sample after the other: JOBS processes at a time)
step_samples() {
  pieces beam cosrej_sample_beam.fcl "$nbeam" $(( 561000 + shift_seed ))
  genkey=Seed pieces cosmic cosrej_sample_cosmic.fcl "$ncos" $(( 562000 + shift_seed ))
}

step_train() {
  local trees=("$work"/beam_*/cosrej_sample_beam.root "$work"/cosmic_*/cosrej_sample_cosmic.root)
  train cosrej_cc "${trees[@]}"
  train cosrej_uc "${trees[@]}"
  if [ $update = 1 ]; then
    mkdir -p "$here/CosRej/data"
    cp "$weights/CC_BDTA.weights.xml" "$weights/UC_BDTA.weights.xml" "$here/CosRej/data/"
    echo "make-cosrej-files: CosRej/data/CC_BDTA.weights.xml and UC_BDTA.weights.xml updated"
  fi
}

# The check samples, scored by the files in WEIGHTS; cosrej_figures prints the figures.
step_check() {
  [ -f "$weights/CC_BDTA.weights.xml" ] && [ -f "$weights/UC_BDTA.weights.xml" ] ||
    { echo "make-cosrej-files: no CC_BDTA/UC_BDTA files in $weights (run the train step or name them with -W)" >&2; return 1; }
  local path="physics.analyzers.cosrejtree.tmvapath: \"$weights/\""
  # (called in a test of its status, so each failure is returned by hand)
  pieces check_beam cosrej_sample_beam.fcl "$ncbeam" $(( 563000 + shift_seed )) "$path" || return 1
  genkey=Seed pieces check_cosmic cosrej_sample_cosmic.fcl "$nccos" $(( 564000 + shift_seed )) "$path" || return 1
  local args=() f
  for f in "$work"/check_beam_*/cosrej_sample_beam.root; do args+=(--beam "$f"); done
  for f in "$work"/check_cosmic_*/cosrej_sample_cosmic.root; do args+=(--cosmic "$f"); done
  cosrej_figures "${args[@]}" | tee "$work/figures.txt"
}

started=$(date +%s)
status=0
case $step in
  all) step_samples; step_train; step_check || status=$? ;;
  check) step_check || status=$? ;;
  *) "step_$step" ;;
esac
echo "make-cosrej-files: $step done in $(( $(date +%s) - started )) s; work files in $work"
exit $status
