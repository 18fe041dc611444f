#!/usr/bin/env bash
# Makes the energy estimators' data files from the project's own far-detector simulation,
# calibrated as the default job calibrates (standard_calibrator), and judges them on independent
# samples (docs/energy-scale.md has the sizes, seeds, times and figures). Steps, in order:
#   pi0       the neutral-pion mass network: neutral-current beam interactions
#             (pi0_mass_sample_fd.fcl, seeds 3900k1-3900k4 for piece k) fitted by nn_mass_fit
#             (20000 epochs), judged on pi0_mass_check_fd.fcl's sample (seeds 3910k1-3910k4);
#             with -u its constants replace those of CalibrationUtil/NNfunction.cxx
#   numu      the muon-neutrino chain's far-detector files up to the uncontained-energy regression
#             (remid_samples.fcl in pieces, seeds 3920k1-3920k4, cosmic muons in pieces, seeds
#             3930k1-3930k4; likelihood histograms, training trees, kNN, cosmic-rejection trees and
#             BDTs with numu_recipes.fcl, the regression tree) and the scattering network's table
#             (numue_scatter_fit, 3000 epochs); with -u UC_Eres_BDTG.weights.xml goes to
#             NumuEnergy/data/ and the table to NumuEnergy/ScatterEnergyTable.cxx
#   validate  the energy targets on independent samples: numu_validate.fcl (seeds 3940k1-3940k4)
#             with the files of the numu step, showers_fd.fcl on electrons of 1-3 GeV (3950k1-4)
#             and on beam electron-neutrino CC interactions (3960k1-4); the figures are printed
#             with their bootstrap errors ("energy target:" lines)
#
#   make-energy-files.sh [-s STEP] [-p PI0_EVENTS] [-c PI0_CHECK_EVENTS] [-n NUMU_EVENTS]
#                        [-k COSMIC_EVENTS] [-v VALIDATION_EVENTS] [-j JOBS] [-w WORK_DIR]
#                        [-m MIN_EVENTS_PER_CLASS] [-N NUMU_WEIGHTS] [-u]
#
# Sizes (events in all, split over JOBS pieces run at once under nice): -p 6000, -c 3000, -n 3000,
# -k 1000, -v 1200 (per validation sample); JOBS 6. The committed files are made with -s numu -n
# 6000 -k 2000 -j 5 -u (the cosmic pieces run beside one more job) and -s pi0 -p 18000 -c 9000 -u,
# and judged with -s validate -v 3000. WORK_DIR: $ONYX_BUILD_DIR/energy_files. -m
# lowers the trainings' minimum of events per class (small trial runs only); -N names another
# directory of the muon-neutrino chain's files (WORK_DIR/numu). The validate step (and so the
# script) ends with status 3 when a target is missed by more than twice its error.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
step=all npi0=6000 ncheck=3000 nnumu=3000 ncos=1000 nval=1200 jobs=6 work="" update=0 minclass="" numu=""
while getopts "s:p:c:n:k:v:j:w:m:N:u" opt; do
  case $opt in
    m) minclass=$OPTARG ;; N) numu=$OPTARG ;;
    s) step=$OPTARG ;; p) npi0=$OPTARG ;; c) ncheck=$OPTARG ;; n) nnumu=$OPTARG ;; k) ncos=$OPTARG ;;
    v) nval=$OPTARG ;; j) jobs=$OPTARG ;; w) work=$OPTARG ;; u) update=1 ;;
    *) echo "usage: $0 [-s pi0|numu|validate] [-p n] [-c n] [-n n] [-k n] [-v n] [-j jobs] [-w work_dir] [-m n] [-N dir] [-u]" >&2
       exit 2 ;;
  esac
done
case $step in all|pi0|numu|validate) ;; *) echo "make-energy-files: unknown step $step" >&2; exit 2 ;; esac
for v in "$npi0" "$ncheck" "$nnumu" "$ncos" "$nval" "$jobs"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "make-energy-files: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
# pieces, sample_files and single (piece k of seed base B seeded B+10k+1 ... B+10k+4, the
# generator's under the key $genkey); every piece gets the neutral-pion classifier once the pi0
# step has put it in WORK_DIR.
# shellcheck source=sample-pieces.sh
source "$here/job/training/sample-pieces.sh"
work=$(made_dir "${work:-$build/energy_files}")
build_env job/training job/validation job
export NUMU_WEIGHTS=${numu:-$work/numu}
mkdir -p "$NUMU_WEIGHTS/remid_fd"
pi0_weights="$work/pi0BDT_20130114.weights.xml"
[ ! -f "$pi0_weights" ] || piece_links=("$pi0_weights")

# train RECIPE FILES...: mva_train on numu_recipes.fcl's RECIPE with its input files replaced.
train() {
  local r=$1; shift
  local list="" f
  for f in "$@"; do list+="${list:+, }\"$f\""; done
  {
    echo "#include \"numu_recipes.fcl\""
    local i
    i=$(grep -o 'name: "[a-z_0-9]*"' "$here/job/training/numu_recipes.fcl" | grep -n "\"$r\"" | cut -d: -f1)
    echo "recipes[$(( i - 1 ))].input.files: [ $list ]"
    [ -z "$minclass" ] || echo "recipes[$(( i - 1 ))].min_events_per_class: $minclass"
  } > "$work/recipe_$r.fcl"
  (cd "$work" && nice mva_train --quiet --output-dir "$NUMU_WEIGHTS" --only "$r" "recipe_$r.fcl" > "train_$r.log" 2>&1) ||
    { echo "make-energy-files: training $r FAILED:" >&2; tail -n 20 "$work/train_$r.log" >&2; return 1; }
  grep -h "ROC\|resolution\|bias\|events" "$work/train_$r.log" | sed "s/^/  $r: /" || true
}

step_pi0() {
  cp "$here/Calibration/data/pi0BDT_20130114.weights.xml" "$pi0_weights"
  piece_links=("$pi0_weights")
  pieces pi0 pi0_mass_sample_fd.fcl "$npi0" 390000
  pieces pi0check pi0_mass_check_fd.fcl "$ncheck" 391000
  local args=() f started
  for f in "$work"/pi0_*/pi0_mass_sample_fd.root; do args+=(--sample "$f"); done
  local stored=()
  for f in "$work"/pi0check_*/pi0_mass_check_fd.root; do args+=(--check "$f"); stored+=(--stored "$f"); done
  # The network the samples were made with, on the check sample; then the fit and its figures.
  nn_mass_fit "${stored[@]}" > "$work/nn_mass_stored.txt" || true
  sed 's/^/  before the fit: /' "$work/nn_mass_stored.txt"
  started=$(date +%s)
  nice nn_mass_fit "${args[@]}" 20000 > "$work/nn_mass_fit.txt" || true
  echo "make-energy-files: nn_mass_fit $(( $(date +%s) - started )) s"
  grep -v "^constexpr\|^  {\|^};" "$work/nn_mass_fit.txt" || true
  grep -q "^constexpr double kB2" "$work/nn_mass_fit.txt" || { echo "make-energy-files: nn_mass_fit printed no network" >&2; return 1; }
  if [ $update = 1 ]; then
    python3 - "$work/nn_mass_fit.txt" "$here/CalibrationUtil/NNfunction.cxx" <<'EOF'
import sys
fit = open(sys.argv[1]).read().splitlines()
start = next(i for i, l in enumerate(fit) if l.startswith("// nn_mass_fit"))
end = next(i for i, l in enumerate(fit) if l.startswith("constexpr double kB2"))
src = open(sys.argv[2]).read().splitlines()
a = next(i for i, l in enumerate(src) if l.startswith("// nn_mass_fit"))
b = next(i for i, l in enumerate(src) if l.startswith("constexpr double kB2"))
open(sys.argv[2], "w").write("\n".join(src[:a] + fit[start:end + 1] + src[b + 1:]) + "\n")
EOF
    echo "make-energy-files: CalibrationUtil/NNfunction.cxx updated"
  fi
}

step_numu() {
  pieces numu_samples remid_samples.fcl "$nnumu" 392000 \
    'services.TFileService.fileName: "remid_samples_fd.root"' 'outputs.out.fileName: "numu_events_fd.root"'
  local events
  events=$(sample_files numu_samples numu_events_fd.root)
  lepton_score_library_maker --output-dir "$NUMU_WEIGHTS/remid_fd/" "$work"/numu_samples_*/remid_samples_fd.root \
    > "$work/library.log" 2>&1 || { echo "make-energy-files: library FAILED" >&2; tail "$work/library.log" >&2; return 1; }
  single remid_train remid_train.fcl "source.fileNames: $events"
  train remid_knn "$work/remid_train/remid_train_fd.root"
  single cosrej_beam cosrej_train_beam.fcl "source.fileNames: $events" &
  local a=$!
  genkey=Seed pieces cosrej_cosmic cosrej_train_cosmic.fcl "$ncos" 393000 & local b=$!
  wait $a && wait $b
  local cosmic=("$work"/cosrej_cosmic_*/cosrej_train_cosmic.root)
  train cosrej_cc "$work/cosrej_beam/cosrej_train_beam.root" "${cosmic[@]}"
  train cosrej_uc "$work/cosrej_beam/cosrej_train_beam.root" "${cosmic[@]}"
  single ucetree numue_uce_train.fcl "source.fileNames: $events"
  train numu_uc_eres "$work/ucetree/numue_uce_train.root"
  local started
  started=$(date +%s)
  nice numue_scatter_fit --epochs 3000 --output "$work/ScatterEnergyTable.cxx" "$work/ucetree/numue_uce_train.root" \
    > "$work/scatter_fit.log" 2>&1 || { echo "make-energy-files: scatter fit FAILED" >&2; tail "$work/scatter_fit.log" >&2; return 1; }
  tail -n 3 "$work/scatter_fit.log"
  echo "make-energy-files: numue_scatter_fit $(( $(date +%s) - started )) s"
  if [ $update = 1 ]; then
    mkdir -p "$here/NumuEnergy/data"
    cp "$NUMU_WEIGHTS/UC_Eres_BDTG.weights.xml" "$here/NumuEnergy/data/"
    cp "$work/ScatterEnergyTable.cxx" "$here/NumuEnergy/ScatterEnergyTable.cxx"
    echo "make-energy-files: NumuEnergy/data/UC_Eres_BDTG.weights.xml and NumuEnergy/ScatterEnergyTable.cxx updated"
  fi
}

# The validation samples, each in JOBS pieces; energy_targets pools the pieces' "targets" trees.
step_validate() {
  [ -f "$NUMU_WEIGHTS/UC_Eres_BDTG.weights.xml" ] || { echo "make-energy-files: no muon-neutrino files in $NUMU_WEIGHTS (run the numu step first)" >&2; return 1; }
  local gen=physics.producers.generator
  # (called in a test of its status, so each failure is returned by hand)
  pieces val_numu numu_validate.fcl "$nval" 394000 || return 1
  genkey=Seed pieces val_electrons showers_fd.fcl "$nval" 395000 "$gen.P0: [2.0]" "$gen.SigmaP: [1.0]" || return 1
  pieces val_nue showers_fd.fcl "$nval" 396000 "$gen: @local::road.generator" "$gen.EventsPerSpill: 1" \
    "$gen.GenFlavors: [12]" "$gen.ProcessSelection: \"CC\"" || return 1
  grep -h "NumuValidation: \(efficiency\|CalCCE\)" "$work"/val_numu_*/job.log | sed 's/^/  piece: /' || true
  local status=0
  energy_targets "$work"/val_numu_*/numu_validate_fd_hist.root "$work"/val_electrons_*/showers_fd_hist.root \
    "$work"/val_nue_*/showers_fd_hist.root > "$work/energy_targets.txt" || status=$?
  cat "$work/energy_targets.txt"
  return $status
}

started=$(date +%s)
status=0
if [ "$step" = all ]; then
  step_pi0; step_numu; step_validate || status=$?
elif [ "$step" = validate ]; then
  step_validate || status=$?
else
  "step_$step"
fi
echo "make-energy-files: $step done in $(( $(date +%s) - started )) s; work files in $work"
exit $status
