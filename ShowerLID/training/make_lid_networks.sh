#!/usr/bin/env bash
# Trains the shower-identification record producer's two networks ("weights_lid_shape_fd.txt",
# "weights_lid_shape_E_fd.txt") and the electron identification's event network
# ("weights_evt_fd.txt") from the project's own simulation: the samples of
# job/training/lid_ann_sample_fd.fcl on electron-neutrino CC and on muon-neutrino interactions
# (CC and NC), then mva_train on lid_ann_recipes.fcl and nuesel_ann_recipes.fcl.
#
#   make_lid_networks.sh [-n EVENTS] [-p PIECES] [-o OUTPUT_DIR] [-l LIBRARY_DIR] [-w WORK_DIR]
#                        [-m MIN_EVENTS_PER_CLASS]
#
# EVENTS per sample (3000), each sample run as PIECES jobs of EVENTS/PIECES events at once (1; all
# 2 x PIECES jobs run together); OUTPUT_DIR receives the three networks (ShowerLID/data/, where
# the committed ones live: the defaults remake them); LIBRARY_DIR, when given, holds the shower
# builder's dE/dx library and networks the sample jobs use instead of the standard configurations'
# (the committed RecoQWShower/data/); WORK_DIR keeps the job logs, the training trees and the
# untrained networks the sample jobs load (a new temporary directory).
# Seeds: electron-neutrino piece k 372001-372004 + 10 k, muon-neutrino piece k 373001-373004 +
# 10 k (the validation uses 371001-371022). The art program and the trainer come from
# $ONYX_BUILD_DIR (./build). Each step's wall time is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=3000 pieces=1 out="" lib="" work="" min_class=100
while getopts "n:p:o:l:w:m:" opt; do
  case $opt in
    n) events=$OPTARG ;; p) pieces=$OPTARG ;; o) out=$OPTARG ;; l) lib=$OPTARG ;; w) work=$OPTARG ;;
    m) min_class=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-p pieces] [-o output_dir] [-l library_dir] [-w work_dir] [-m min_per_class]" >&2
       exit 2 ;;
  esac
done
[ "$pieces" -ge 1 ] && [ "$events" -ge "$pieces" ] ||
  { echo "make_lid_networks: need 1 <= pieces ($pieces) <= events ($events)" >&2; exit 2; }
out=${out:-$here/ShowerLID/data}
work=${work:-$(mktemp -d)}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)/
work=$(cd "$work" && pwd)
library=()
if [ -n "$lib" ]; then
  lib=$(cd "$lib" && pwd)/
  library=("physics.producers.recoqwshower.LibraryPath: \"$lib\"" "physics.producers.slid.LibraryPath: \"$lib\"")
  for h in Electron:e10kdedxhist_fd_nue_cc Photon:g10kdedxhist_fd_nue_cc Muon:mu10kdedxhist_fd_nue_cc \
           Pi0:pi010kdedxhist_fd_nue_cc Proton:protondedxhist_fd Neutron:neutrondedxhist_fd Pion:pidedxhist_fd \
           ElectronCCQE:e10kdedxhist_fd_nue_ccqe ElectronCCRES:e10kdedxhist_fd_nue_ccres \
           ElectronCCDIS:e10kdedxhist_fd_nue_ccdis ElectronCCCOH:e10kdedxhist_fd_nue_cccoh; do
    library+=("physics.producers.slid.HistFDDedx${h%%:*}: \"${h#*:}.root\"")
  done
fi
# shellcheck disable=SC1091
source "$build/setup.sh"
export ONYX_BUILD_DIR=$build
export FHICL_FILE_PATH="$here/job/training:$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started )) s"; }

# Untrained networks for the sample jobs (they load them; the samples do not depend on them).
mva_train --bootstrap --quiet --output-dir "$work" "$here/ShowerLID/training/lid_ann_recipes.fcl"
mva_train --bootstrap --quiet --output-dir "$work" "$here/job/training/nuesel_ann_recipes.fcl"

run_job() {  # name events config-lines...
  local name=$1 n=$2; shift 2
  printf '%s\n' '#include "lid_ann_sample_fd.fcl"' \
    "physics.producers.slid.WeightsShape: \"$work/weights_lid_shape_fd.txt\"" \
    "physics.producers.slid.WeightsShapeE: \"$work/weights_lid_shape_E_fd.txt\"" \
    "physics.producers.nuesel.WeightsFD: \"$work/weights_evt_fd.txt\"" "${library[@]}" "$@" > "$work/$name.fcl"
  if ! (cd "$work" && art -c "$name.fcl" -n "$n" > "$name.log" 2>&1); then
    echo "make_lid_networks: job $name FAILED; the end of $work/$name.log:" >&2
    tail -n 30 "$work/$name.log" >&2
    return 1
  fi
  grep -h '^LIDAnnSampleWriter:\|^EIDAnnSampleWriter:' "$work/$name.log" | sed "s/^/$name: /" || true
}
pids=() lid_files=() evt_files=()
for ((k = 0; k < pieces; ++k)); do
  n=$(( events / pieces + (k < events % pieces ? 1 : 0) ))
  for s in nue bkg; do
    lid_files+=("\"lid_ann_sample_fd_${s}_$k.root\"")
    evt_files+=("\"nuesel_ann_sample_fd_${s}_$k.root\"")
    if [ $s = nue ]; then base=372000 flavour=(); else base=373000
      flavour=('physics.producers.generator.GenFlavors: [14]' 'physics.producers.generator.ProcessSelection: "all"'); fi
    run_job "lid_${s}_$k" "$n" "${flavour[@]}" \
      "physics.analyzers.lidsample.OutputFile: \"lid_ann_sample_fd_${s}_$k.root\"" \
      "physics.analyzers.evtsample.OutputFile: \"nuesel_ann_sample_fd_${s}_$k.root\"" \
      "physics.producers.generator.RandomSeed: $((base + 1 + 10 * k))" \
      "physics.producers.geantgen.Seed: $((base + 2 + 10 * k))" \
      "physics.producers.photrans.Seed: $((base + 3 + 10 * k))" \
      "physics.producers.daq.Seed: $((base + 4 + 10 * k))" &
    pids+=($!)
  done
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ $failed -eq 0 ] || exit 1
echo "make_lid_networks: samples in $work ($(elapsed))"
join() { local IFS=,; echo "$*"; }
train() {  # recipe-file recipe-count files...
  local name recipe=$1 count=$2
  shift 2
  name=$(basename "$recipe" .fcl)
  {
    echo "#include \"$recipe\""
    for ((i = 0; i < count; ++i)); do
      echo "recipes[$i].min_events_per_class: $min_class"
      echo "recipes[$i].input.files: [ $(join "$@") ]"
    done
  } > "$work/${name}_run.fcl"
  (cd "$work" && mva_train --output-dir "$out" "${name}_run.fcl" > "$name.log" 2>&1) ||
    { echo "make_lid_networks: training FAILED:" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
  grep -h "ROC" "$work/$name.log" || true
}
train "$here/ShowerLID/training/lid_ann_recipes.fcl" 2 "${lid_files[@]}"
train "$here/job/training/nuesel_ann_recipes.fcl" 1 "${evt_files[@]}"
echo "make_lid_networks: networks in $out ($(elapsed))"
