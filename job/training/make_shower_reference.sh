#!/usr/bin/env bash
# Makes the shower builder's reference data from the project's own simulation: the eleven dE/dx
# library files (job dedx_library_<det>.fcl once per particle sample, then on beam
# electron-neutrino CC interactions split by interaction mode) and the five trained networks
# (the training sample of shower_ann_sample_<det>.fcl on electron-neutrino CC and on muon-neutrino
# interactions, then mva_train on the detector's recipes: shower_ann_recipes.fcl on fd,
# shower_ann_recipes_nd.fcl, its trainer seeds for the near sample, on nd). Every job loads the
# untrained networks (zero weights) written into OUTPUT_DIR first; none of them evaluates a network.
#
#   make_shower_reference.sh [-d fd|nd] [-t all|networks] [-n EVENTS] [-a ANN_EVENTS] [-o OUTPUT_DIR]
#                            [-w WORK_DIR] [-j JOBS] [-m MIN_EVENTS_PER_CLASS] [-s SEED_OFFSET]
#
# -t the steps: all (the default: the library, then the networks) or networks (the training
# samples and the training only, on the eleven library files already in OUTPUT_DIR).
# -d the detector: fd (far, the default) or nd (near: its geometry and flux, the builder's
# standard_recoqwshower_nd). EVENTS per library sample (10000), ANN_EVENTS per training sample
# (5000), OUTPUT_DIR the directory the detector's standard "LibraryPath" names (RecoQWShower/data/
# for fd, RecoQWShower/data/nd/ for nd, where the committed files live, with the builder's file
# names on both; RecoQWShower/scripts/make_committed_reference.sh gives the sizes they were made
# with), WORK_DIR for the job logs and the training trees (a new temporary directory), JOBS jobs
# at once (4). Seeds on the far detector: library sample k (1-7 in the order below) 300000 + 10 k
# + 1..4, beam electron-neutrino CC 300091-300094, training samples 310001-310004 and
# 320001-320004; on the near detector the same plus 5000 (305011-305094, 315001-315004,
# 325001-325004); each plus SEED_OFFSET. The art program and the trainer come from
# $ONYX_BUILD_DIR (./build). Each step's wall time is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
det=fd steps=all events=10000 ann_events=5000 out="" work="" jobs=4 min_class=100 seed_offset=0
while getopts "d:t:n:a:o:w:j:m:s:" opt; do
  case $opt in
    d) det=$OPTARG ;; t) steps=$OPTARG ;; n) events=$OPTARG ;; a) ann_events=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;;
    j) jobs=$OPTARG ;; m) min_class=$OPTARG ;; s) seed_offset=$OPTARG ;;
    *) echo "usage: $0 [-d fd|nd] [-t all|networks] [-n events] [-a ann_events] [-o output_dir] [-w work_dir] [-j jobs] [-m min_per_class] [-s seed_offset]" >&2; exit 2 ;;
  esac
done
# What each detector runs: the library and training-sample jobs, the beam generator, the
# committed files' directory, the seeds' distance from the far ones and the network recipes.
case $det in
  fd) beam_generator=@local::road.generator data_dir=$here/RecoQWShower/data det_seeds=0
      recipes=shower_ann_recipes.fcl ;;
  nd) beam_generator=@local::standard_genie_nd data_dir=$here/RecoQWShower/data/nd det_seeds=5000
      recipes=shower_ann_recipes_nd.fcl ;;
  *) echo "make_shower_reference: unknown detector \"$det\" (fd or nd)" >&2; exit 2 ;;
esac
case $steps in
  all|networks) ;;
  *) echo "make_shower_reference: unknown step \"$steps\" (all or networks)" >&2; exit 2 ;;
esac
out=${out:-$data_dir}
work=${work:-$(mktemp -d)}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)/
work=$(cd "$work" && pwd)
# The networks alone train on the library already in the output directory: the eleven files the
# builder loads.
if [ "$steps" = networks ]; then
  # shellcheck source=shower-library-files.sh
  source "$here/job/training/shower-library-files.sh"
  for h in "${shower_library_files[@]}"; do
    f=${h#*:}
    test -s "$out$f.root" || { echo "make_shower_reference: -t networks needs the library file $out$f.root" >&2; exit 2; }
  done
fi
# shellcheck disable=SC1091
source "$build/setup.sh"
export ONYX_BUILD_DIR=$build
export FHICL_FILE_PATH="$here/job/training:$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started )) s"; }

# One art job in the work directory from a configuration of appended lines; its log is kept and
# its error block shown on failure, and a failed job leaves "<name>.failed" for wait_all.
run_job() {  # name events config-lines...
  local name=$1 n=$2; shift 2
  printf '%s\n' "$@" > "$work/$name.fcl"
  rm -f "$work/$name.failed"
  if ! (cd "$work" && art -c "$name.fcl" -n "$n" > "$name.log" 2>&1); then
    echo "make_shower_reference: job $name FAILED; the end of $work/$name.log:" >&2
    tail -n 30 "$work/$name.log" >&2
    touch "$work/$name.failed"
    return 1
  fi
  grep -h '^ShowerDedxLibraryMaker: wrote\|^ShowerAnnSampleWriter:' "$work/$name.log" || true
}

# Waits for the queued jobs; fails when one failed. Their status files are read, not wait's: a
# job that throttle's "jobs" has already seen end is no longer a child wait can name.
wait_all() {
  wait
  pids=()
  ! compgen -G "$work/*.failed" > /dev/null
}
pids=()
throttle() { while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done; }

seed() { echo $(( $1 + det_seeds + seed_offset )); }

# Untrained networks (right layouts, zero weights): every job's builder loads the five networks
# from its "LibraryPath"; the training sample jobs then read the new library beside them.
mva_train --bootstrap --quiet --output-dir "$out" "$here/job/training/$recipes"
common=("physics.producers.recoqwshower.LibraryPath: \"$out\"")

# --- the dE/dx library -----------------------------------------------------------------------
if [ "$steps" = networks ]; then
  echo "make_shower_reference: the dE/dx library in $out as it is"
else
  # particle gun samples: label PDG file
  samples=(
    "electron 11 e_gun_dedxhist_fd.root"
    "photon 22 g10kdedxhist_fd_nue_cc.root"
    "muon 13 mu10kdedxhist_fd_nue_cc.root"
    "pizero 111 pi010kdedxhist_fd_nue_cc.root"
    "proton 2212 protondedxhist_fd.root"
    "neutron 2112 neutrondedxhist_fd.root"
    "pion 211 pidedxhist_fd.root"
  )
  k=0
  for s in "${samples[@]}"; do
    read -r label pdg file <<< "$s"
    k=$((k + 1))
    throttle
    run_job "dedx_$label" "$events" "#include \"dedx_library_$det.fcl\"" "${common[@]}" \
      "physics.producers.generator.PDG: [$pdg]" \
      "physics.producers.generator.Seed: $(seed $((300000 + 10 * k + 1)))" \
      "physics.producers.geantgen.Seed: $(seed $((300000 + 10 * k + 2)))" \
      "physics.producers.photrans.Seed: $(seed $((300000 + 10 * k + 3)))" \
      "physics.producers.daq.Seed: $(seed $((300000 + 10 * k + 4)))" \
      "physics.analyzers.dedxlibrary.PrimaryPdg: $pdg" \
      "physics.analyzers.dedxlibrary.OutputDir: \"$out\"" \
      "physics.analyzers.dedxlibrary.OutputFile: \"$file\"" &
    pids+=($!)
  done
  # Beam electron-neutrino CC interactions: their primary electrons, all modes with the electron
  # gun's tables added, and one file per interaction mode.
  throttle
  run_job dedx_nue_cc "$events" "#include \"dedx_library_$det.fcl\"" "${common[@]}" \
    "physics.producers.generator: $beam_generator" \
    'physics.producers.generator.EventsPerSpill: 1' \
    'physics.producers.generator.GenFlavors: [12]' \
    'physics.producers.generator.ProcessSelection: "CC"' \
    "physics.producers.generator.RandomSeed: $(seed 300091)" \
    "physics.producers.geantgen.Seed: $(seed 300092)" \
    "physics.producers.photrans.Seed: $(seed 300093)" \
    "physics.producers.daq.Seed: $(seed 300094)" \
    "physics.analyzers.dedxlibrary.PrimaryPdg: 11" \
    "physics.analyzers.dedxlibrary.OutputDir: \"$out\"" \
    'physics.analyzers.dedxlibrary.OutputFile: "e_nue_cc_dedxhist_fd.root"' \
    'physics.analyzers.dedxlibrary.ModeFiles: [ "e10kdedxhist_fd_nue_ccqe.root", "e10kdedxhist_fd_nue_ccres.root", "e10kdedxhist_fd_nue_ccdis.root", "e10kdedxhist_fd_nue_cccoh.root" ]' &
  pids+=($!)
  wait_all
  # The electron file: beam electrons and the electron gun together.
  run_job dedx_electron_merge 0 '#include "dedx_library_merge_fd.fcl"' \
    "physics.analyzers.dedxlibrary.OutputDir: \"$out\"" \
    "physics.analyzers.dedxlibrary.AddFiles: [ \"${out}e_gun_dedxhist_fd.root\", \"${out}e_nue_cc_dedxhist_fd.root\" ]"
  rm -f "${out}e_gun_dedxhist_fd.root" "${out}e_nue_cc_dedxhist_fd.root"
  echo "make_shower_reference: dE/dx library in $out ($(elapsed))"
fi

# --- the networks ----------------------------------------------------------------------------
throttle
run_job ann_nue "$ann_events" "#include \"shower_ann_sample_$det.fcl\"" "${common[@]}" \
  "physics.analyzers.annsample.OutputFile: \"shower_ann_sample_${det}_nue.root\"" \
  "physics.producers.generator.RandomSeed: $(seed 310001)" \
  "physics.producers.geantgen.Seed: $(seed 310002)" \
  "physics.producers.photrans.Seed: $(seed 310003)" \
  "physics.producers.daq.Seed: $(seed 310004)" &
pids+=($!)
throttle
run_job ann_bkg "$ann_events" "#include \"shower_ann_sample_$det.fcl\"" "${common[@]}" \
  "physics.analyzers.annsample.OutputFile: \"shower_ann_sample_${det}_bkg.root\"" \
  'physics.producers.generator.GenFlavors: [14]' \
  'physics.producers.generator.ProcessSelection: "all"' \
  "physics.producers.generator.RandomSeed: $(seed 320001)" \
  "physics.producers.geantgen.Seed: $(seed 320002)" \
  "physics.producers.photrans.Seed: $(seed 320003)" \
  "physics.producers.daq.Seed: $(seed 320004)" &
pids+=($!)
wait_all
{
  echo "#include \"$recipes\""
  for i in 0 1 2 3 4; do
    echo "recipes[$i].min_events_per_class: $min_class"
    echo "recipes[$i].input.files: [ \"shower_ann_sample_${det}_nue.root\", \"shower_ann_sample_${det}_bkg.root\" ]"
  done
} > "$work/shower_ann_recipes_run.fcl"
(cd "$work" && mva_train --output-dir "$out" shower_ann_recipes_run.fcl > train.log 2>&1) ||
  { echo "make_shower_reference: training FAILED:" >&2; tail -n 20 "$work/train.log" >&2; exit 1; }
grep -h "ROC\|roc\|area" "$work/train.log" | head -n 10 || true
echo "make_shower_reference: networks in $out ($(elapsed))"
