#!/usr/bin/env bash
# Trains the shower-identification record producer's two networks and the electron
# identification's event network ("weights_evt_fd.txt") from the project's own simulation: the
# samples of job/training/lid_ann_sample_fd.fcl on electron-neutrino CC and on muon-neutrino
# interactions (both at once), then mva_train on lid_ann_recipes.fcl and nuesel_ann_recipes.fcl.
#
#   make_lid_networks.sh [-n EVENTS] [-o OUTPUT_DIR] [-w WORK_DIR] [-m MIN_EVENTS_PER_CLASS]
#
# EVENTS per sample (2000), OUTPUT_DIR the directory the producer's "LibraryPath" names
# ($ONYX_BUILD_DIR/weights/; it must hold the dE/dx library and the untrained networks), WORK_DIR
# for the job logs and the training trees (OUTPUT_DIR/lid_network_work). The art program and the
# trainer come from $ONYX_BUILD_DIR (./build).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=2000 out="" work="" min_class=100
while getopts "n:o:w:m:" opt; do
  case $opt in
    n) events=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;; m) min_class=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-o output_dir] [-w work_dir] [-m min_per_class]" >&2; exit 2 ;;
  esac
done
out=${out:-$build/weights}
work=${work:-$out/lid_network_work}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)/
work=$(cd "$work" && pwd)
# shellcheck disable=SC1091
source "$build/setup.sh"
export ONYX_BUILD_DIR=$build
export FHICL_FILE_PATH="$here/job/training:$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"

run_job() {  # name config-lines...
  local name=$1; shift
  printf '%s\n' '#include "lid_ann_sample_fd.fcl"' "physics.producers.slid.LibraryPath: \"$out\"" "$@" > "$work/$name.fcl"
  if ! (cd "$work" && art -c "$name.fcl" -n "$events" > "$name.log" 2>&1); then
    echo "make_lid_networks: job $name FAILED; the end of $work/$name.log:" >&2
    tail -n 30 "$work/$name.log" >&2
    return 1
  fi
  grep -h '^LIDAnnSampleWriter:\|^EIDAnnSampleWriter:' "$work/$name.log" || true
}
run_job lid_nue 'physics.analyzers.lidsample.OutputFile: "lid_ann_sample_fd_nue.root"' \
  'physics.analyzers.evtsample.OutputFile: "nuesel_ann_sample_fd_nue.root"' & p1=$!
run_job lid_bkg 'physics.analyzers.lidsample.OutputFile: "lid_ann_sample_fd_bkg.root"' \
  'physics.analyzers.evtsample.OutputFile: "nuesel_ann_sample_fd_bkg.root"' \
  'physics.producers.generator.GenFlavors: [14]' 'physics.producers.generator.ProcessSelection: "all"' \
  'physics.producers.generator.RandomSeed: 373001' 'physics.producers.geantgen.Seed: 373002' \
  'physics.producers.photrans.Seed: 373003' 'physics.producers.daq.Seed: 373004' & p2=$!
failed=0
wait $p1 || failed=1
wait $p2 || failed=1
[ $failed -eq 0 ] || exit 1
train() {  # recipe-file recipe-count
  local name
  name=$(basename "$1" .fcl)
  {
    echo "#include \"$1\""
    for ((i = 0; i < $2; ++i)); do echo "recipes[$i].min_events_per_class: $min_class"; done
  } > "$work/${name}_run.fcl"
  (cd "$work" && mva_train --output-dir "$out" "${name}_run.fcl" > "$name.log" 2>&1) ||
    { echo "make_lid_networks: training FAILED:" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
  grep -h "ROC" "$work/$name.log" || true
}
train "$here/ShowerLID/training/lid_ann_recipes.fcl" 2
train "$here/job/training/nuesel_ann_recipes.fcl" 1
echo "make_lid_networks: networks in $out"
