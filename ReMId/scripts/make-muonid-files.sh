#!/usr/bin/env bash
# Makes the muon identification's and the quasi-elastic identifier's committed data files from the
# project's own simulation, made and calibrated as the default job makes them (the road's
# two-view tracks "kalmantrack", standard_calibrator's fitted constants), and judges them on
# independent samples (docs/muon-neutrino.md has the sizes, seeds, times and figures). Steps:
#   samples     beam interactions of the far and near detectors (remid_samples.fcl in pieces,
#               far seeds 4100k1-4100k4, near 4110k1-4110k4 for piece k): muon-neutrino CC (the
#               signal: the true muon's track) and NC and electron-neutrino CC (the background:
#               the longest pion track, else the longest track), with the bootstrap files
#   library     the four likelihood histogram files per detector (lepton_score_library_maker)
#   traintrees  the kNN training trees with those histograms (remid_train[_nd].fcl)
#   knn         TMVAClassification_KNN.weights.xml and its near twin ".nd." (numu_recipes.fcl)
#   qetrees     the quasi-elastic training trees over the same events (qe_train[_nd].fcl) with
#               the trained muon identification, the default job's cosmic rejection and energy
#               files (CosRej/data when committed, otherwise the build's; NumuEnergy/data)
#   qeknn       TMVAClassification_KNN_qe_{1,2}track[.nd].weights.xml (qe_recipes.fcl)
#   validate    independent samples: numu_validate.fcl (far, seeds 4020k1-4; near
#               numu_validate_nd.fcl, 4030k1-4) judged by remid_report against the target
#               (efficiency >= 0.80 at purity >= 0.95, muon-neutrino CC against NC), and
#               qe_validate.fcl (far, 4040k1-4) printed by qe_report against the former figures
#
#   make-muonid-files.sh [-s STEP] [-n FAR_EVENTS] [-N NEAR_EVENTS] [-v FAR_VALIDATION]
#                        [-V NEAR_VALIDATION] [-j JOBS] [-w WORK_DIR] [-m MIN_EVENTS_PER_CLASS] [-u] [-c]
#
# Sizes (events in all, split over JOBS pieces run at once under nice): -n 8000, -N 20000, -v 5000,
# -V 2000; JOBS 5. WORK_DIR: $ONYX_BUILD_DIR/muonid_files; WORK_DIR/numu holds the trained set
# ($NUMU_WEIGHTS of the jobs). -u copies the trained files to ReMId/data/ and QEEventFinder/data/.
# -c: the validate step judges the committed files (copied into WORK_DIR/numu first; the CI
# check at reduced size). -m lowers the trainings' minimum of events per class (small trial runs
# only). The validate step
# (and so the script) ends with status 3 when a target is missed by more than twice its error.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
step=all nfd=8000 nnd=20000 nvfd=5000 nvnd=2000 jobs=5 work="" update=0 minclass="" committed=0
while getopts "s:n:N:v:V:j:w:m:uc" opt; do
  case $opt in
    s) step=$OPTARG ;; n) nfd=$OPTARG ;; N) nnd=$OPTARG ;; v) nvfd=$OPTARG ;; V) nvnd=$OPTARG ;;
    j) jobs=$OPTARG ;; w) work=$OPTARG ;; m) minclass=$OPTARG ;; u) update=1 ;; c) committed=1 ;;
    *) echo "usage: $0 [-s samples|library|traintrees|knn|qetrees|qeknn|validate] [-n n] [-N n] [-v n] [-V n] [-j jobs] [-w work_dir] [-m n] [-u] [-c]" >&2
       exit 2 ;;
  esac
done
case $step in all|samples|library|traintrees|knn|qetrees|qeknn|validate) ;;
  *) echo "make-muonid-files: unknown step $step" >&2; exit 2 ;; esac
for v in "$nfd" "$nnd" "$nvfd" "$nvnd" "$jobs"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "make-muonid-files: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
# pieces, sample_files and single (piece k of seed base B seeded B+10k+1 ... B+10k+4)
# shellcheck source=../../job/training/sample-pieces.sh
source "$here/job/training/sample-pieces.sh"
work=$(made_dir "${work:-$build/muonid_files}")
mkdir -p "$work/numu/remid_fd" "$work/numu/remid_nd"
build_env job/training job/validation job
export NUMU_WEIGHTS=$work/numu

# train RECIPES RECIPE FILE: mva_train on RECIPES' RECIPE with its input file replaced.
train() {
  local recipes=$1 r=$2 file=$3 i started
  i=$(grep -o 'name: "[a-z_0-9]*"' "$here/job/training/$recipes" | grep -n "\"$r\"" | cut -d: -f1)
  {
    echo "#include \"$recipes\""
    echo "recipes[$(( i - 1 ))].input.files: [ \"$file\" ]"
    [ -z "$minclass" ] || echo "recipes[$(( i - 1 ))].min_events_per_class: $minclass"
  } > "$work/recipe_$r.fcl"
  started=$(date +%s)
  (cd "$work" && nice mva_train --quiet --output-dir "$NUMU_WEIGHTS" --only "$r" "recipe_$r.fcl" > "train_$r.log" 2>&1) ||
    { echo "make-muonid-files: training $r FAILED:" >&2; tail -n 20 "$work/train_$r.log" >&2; return 1; }
  grep -h "ROC\|signal:" "$work/train_$r.log" | sed "s/^/  $r: /" || true
  echo "make-muonid-files: training $r: $(( $(date +%s) - started )) s"
}

step_samples() {
  pieces samples_fd remid_samples.fcl "$nfd" 410000
  pieces samples_nd remid_samples_nd.fcl "$nnd" 411000
}

step_library() {
  local det
  for det in fd nd; do
    lepton_score_library_maker --output-dir "$NUMU_WEIGHTS/remid_$det/" "$work"/samples_"$det"_*/remid_samples_"$det".root \
      > "$work/library_$det.log" 2>&1 ||
      { echo "make-muonid-files: library $det FAILED" >&2; tail "$work/library_$det.log" >&2; return 1; }
  done
  echo "make-muonid-files: likelihood histograms in $NUMU_WEIGHTS/remid_fd/ and remid_nd/"
}

step_traintrees() {
  single traintrees_fd remid_train.fcl "source.fileNames: $(sample_files samples_fd numu_events_fd.root)" & local a=$!
  single traintrees_nd remid_train_nd.fcl "source.fileNames: $(sample_files samples_nd numu_events_nd.root)" & local b=$!
  wait $a && wait $b
}

step_knn() {
  train numu_recipes.fcl remid_knn "$work/traintrees_fd/remid_train_fd.root"
  train numu_recipes.fcl remid_knn_nd "$work/traintrees_nd/remid_train_nd.root"
}

# The cosmic rejection and energy files the default job reads, beside the trained muon
# identification in $NUMU_WEIGHTS.
default_job_files() {
  local f
  cp "$here/NumuEnergy/data/UC_Eres_BDTG.weights.xml" "$NUMU_WEIGHTS/"
  for f in CC_BDTA.weights.xml UC_BDTA.weights.xml; do
    if [ -f "$here/CosRej/data/$f" ]; then cp "$here/CosRej/data/$f" "$NUMU_WEIGHTS/"
    else cp "$build/weights/$f" "$NUMU_WEIGHTS/"; echo "make-muonid-files: $f from the build (none committed)"; fi
  done
}

step_qetrees() {
  default_job_files
  single qetrees_fd qe_train.fcl "source.fileNames: $(sample_files samples_fd numu_events_fd.root)" & local a=$!
  single qetrees_nd qe_train_nd.fcl "source.fileNames: $(sample_files samples_nd numu_events_nd.root)" & local b=$!
  wait $a && wait $b
}

step_qeknn() {
  local t
  for t in 1track 2track; do
    train qe_recipes.fcl "qe_knn_$t" "$work/qetrees_fd/qe_train_fd.root"
    train qe_recipes.fcl "qe_knn_${t}_nd" "$work/qetrees_nd/qe_train_nd.root"
  done
  if [ $update = 1 ]; then
    mkdir -p "$here/ReMId/data/remid_fd" "$here/ReMId/data/remid_nd" "$here/QEEventFinder/data"
    cp "$NUMU_WEIGHTS"/TMVAClassification_KNN.weights.xml "$NUMU_WEIGHTS"/TMVAClassification_KNN.nd.weights.xml "$here/ReMId/data/"
    cp "$NUMU_WEIGHTS"/remid_fd/*.root "$here/ReMId/data/remid_fd/"
    cp "$NUMU_WEIGHTS"/remid_nd/*.root "$here/ReMId/data/remid_nd/"
    cp "$NUMU_WEIGHTS"/TMVAClassification_KNN_qe_*.weights.xml "$here/QEEventFinder/data/"
    echo "make-muonid-files: ReMId/data/ and QEEventFinder/data/ updated"
  fi
}

step_validate() {
  if [ $committed = 1 ]; then
    cp "$here"/ReMId/data/TMVAClassification_KNN*.weights.xml "$here"/QEEventFinder/data/*.weights.xml "$NUMU_WEIGHTS/"
    cp "$here"/ReMId/data/remid_fd/*.root "$NUMU_WEIGHTS/remid_fd/"
    cp "$here"/ReMId/data/remid_nd/*.root "$NUMU_WEIGHTS/remid_nd/"
  fi
  [ -f "$NUMU_WEIGHTS/TMVAClassification_KNN_qe_1track.weights.xml" ] ||
    { echo "make-muonid-files: no trained files in $NUMU_WEIGHTS (run the earlier steps first)" >&2; return 1; }
  default_job_files
  # (called in a test of its status, so each failure is returned by hand)
  pieces val_fd numu_validate.fcl "$nvfd" 402000 || return 1
  pieces val_nd numu_validate_nd.fcl "$nvnd" 403000 || return 1
  pieces val_qe qe_validate.fcl "$nvfd" 404000 || return 1
  local status=0 s
  remid_report "$work"/val_fd_*/numu_validate_fd_hist.root || { s=$?; [ $s = 1 ] && status=3 || return 1; }
  remid_report --detector near --out-of-reach docs/muon-neutrino.md "$work"/val_nd_*/numu_validate_nd_hist.root || { s=$?; [ $s = 1 ] && status=3 || return 1; }
  qe_report --previous 0.454 0.594 "$work"/val_qe_*/qe_validate_hist.root || { s=$?; [ $s = 1 ] && status=3 || return 1; }
  return $status
}

started=$(date +%s)
status=0
if [ "$step" = all ]; then
  step_samples; step_library; step_traintrees; step_knn; step_qetrees; step_qeknn; step_validate || status=$?
elif [ "$step" = validate ]; then
  step_validate || status=$?
else
  "step_$step"
fi
echo "make-muonid-files: $step done in $(( $(date +%s) - started )) s; work files in $work"
exit $status
