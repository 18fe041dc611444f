#!/usr/bin/env bash
# Trains the electron identification's networks from the project's own simulation:
#   -d fd (far detector, the default): the shower-identification record producer's two networks
#         ("weights_lid_shape_fd.txt", "weights_lid_shape_E_fd.txt") and the event network
#         ("weights_evt_fd.txt") on the samples of job/training/lid_ann_sample_fd.fcl, then
#         mva_train on lid_ann_recipes.fcl and job/training/nuesel_ann_recipes.fcl;
#   -d nd (near detector): the event network of the near detector and the prototype
#         ("weights_evt_rozi.txt") on the samples of nuesel_ann_sample_nd.fcl, then mva_train on
#         nuesel_ann_recipes_nd.fcl (the far recipe's inputs, layout and seed).
# The samples are electron-neutrino CC (signal) and muon-neutrino interactions, CC and NC
# (background; on the near detector NC interactions in a sample of their own as well), one
# interaction per spill. With -c, independent check samples of electron-neutrino
# CC, muon-neutrino CC and NC interactions score the event network in OUTPUT_DIR and the untrained
# one (evt_network_figures: signal efficiency at 90, 95 and 99 % rejection of each background, the
# 90 % ones judged against the 0.50 target).
#
#   make_lid_networks.sh [-d fd|nd] [-s STEP] [-n EVENTS] [-p PIECES] [-c CHECK_EVENTS]
#                        [-b CHECK_SEEDBASE] [-o OUTPUT_DIR] [-l LIBRARY_DIR] [-w WORK_DIR]
#                        [-m MIN_EVENTS_PER_CLASS]
#
# -s STEP: train (the default) makes the samples and trains, samples and fit do either alone (fit
# on the samples in WORK_DIR, the same file as a whole train run), check runs the check samples
# on the network in OUTPUT_DIR, all does train and check (a check needs -c). EVENTS per training sample (3000),
# CHECK_EVENTS per check sample; every sample is made as PIECES pieces, at most PIECES art jobs at
# once under nice (1). OUTPUT_DIR receives the networks (ShowerLID/data/, where the committed ones
# live: the defaults remake them); LIBRARY_DIR, when given, holds the shower builder's dE/dx
# library and networks the sample jobs use instead of the standard configurations' (the committed
# RecoQWShower/data/, on the near detector RecoQWShower/data/nd/); WORK_DIR keeps the pieces' job
# files and logs, the training trees and the untrained networks the sample jobs load (a new temporary directory).
# Seeds (piece k of kind i seeded b+1 ... b+4, b = base + 1000 i + 10 k; job/training/sample-pieces.sh):
# far training base 372000 (electron-neutrino 372001-372004 + 10 k, muon-neutrino 373001-...),
# near training 376000 (376001-, 377001-, NC 378001-), checks far 356000 and near 416000
# (electron-neutrino CC, muon-neutrino CC, NC: 416001-, 417001-, 418001-) or CHECK_SEEDBASE (the
# near network's inputs were chosen on a check at 386000, the reduced-size test uses 366000); the
# far validation (electron_id_validation.sh) uses 371001-371022. The art program and the programs come from
# $ONYX_BUILD_DIR (./build). Each step's wall time is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
det=fd step=train events=3000 pieces=1 check=0 check_base="" out="" lib="" work="" min_class=100
while getopts "d:s:n:p:c:b:o:l:w:m:" opt; do
  case $opt in
    d) det=$OPTARG ;; s) step=$OPTARG ;; n) events=$OPTARG ;; p) pieces=$OPTARG ;; c) check=$OPTARG ;;
    b) check_base=$OPTARG ;; o) out=$OPTARG ;; l) lib=$OPTARG ;; w) work=$OPTARG ;; m) min_class=$OPTARG ;;
    *) echo "usage: $0 [-d fd|nd] [-s train|check|all] [-n events] [-p pieces] [-c check_events] [-b check_seedbase]" \
            "[-o output_dir] [-l library_dir] [-w work_dir] [-m min_per_class]" >&2
       exit 2 ;;
  esac
done
case $det in fd|nd) ;; *) echo "make_lid_networks: unknown detector \"$det\" (fd or nd)" >&2; exit 2 ;; esac
case $step in samples|fit|train|check|all) ;;
  *) echo "make_lid_networks: unknown step \"$step\" (samples, fit, train, check or all)" >&2; exit 2 ;;
esac
for v in "$events" "$pieces" "$check" "${check_base:-0}" "$min_class"; do
  [[ $v =~ ^[0-9]+$ ]] || { echo "make_lid_networks: sizes, pieces and seeds are whole numbers, not \"$v\"" >&2; exit 2; }
done
[ "$pieces" -ge 1 ] && [ "$events" -ge "$pieces" ] ||
  { echo "make_lid_networks: need 1 <= pieces ($pieces) <= events ($events)" >&2; exit 2; }
[ "$step" != check ] && [ "$step" != all ] || [ "$check" -ge "$pieces" ] ||
  { echo "make_lid_networks: the check needs -c with at least as many events as pieces ($pieces)" >&2; exit 2; }
# (piece runner: samples, sample_files, made_dir, build_env; messages named make_lid_networks)
# shellcheck source=../../job/training/sample-pieces.sh
source "$here/job/training/sample-pieces.sh"
jobs=$pieces
out=$(made_dir "${out:-$here/ShowerLID/data}")/
work=$(made_dir "${work:-$(mktemp -d)}")
library=()
if [ -n "$lib" ]; then
  lib=$(cd "$lib" && pwd)/
  library=("physics.producers.recoqwshower.LibraryPath: \"$lib\"" "physics.producers.slid.LibraryPath: \"$lib\"")
  # shellcheck source=../../job/training/shower-library-files.sh
  source "$here/job/training/shower-library-files.sh"
  for h in "${shower_library_files[@]}"; do
    library+=("physics.producers.slid.Hist${det^^}Dedx${h%%:*}: \"${h#*:}.root\"")
  done
fi
build_env job/training ShowerLID/training job
started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started )) s"; }

# What each detector trains: the sample job, the event network's file and key, the recipes.
if [ $det = fd ]; then
  sample_cfg=lid_ann_sample_fd.fcl evt_net=weights_evt_fd.txt evt_key=WeightsFD train_base=372000 train_kinds="nue bkg"
  check_base=${check_base:-356000}
  evt_recipes=$here/job/training/nuesel_ann_recipes.fcl
else
  sample_cfg=nuesel_ann_sample_nd.fcl evt_net=weights_evt_rozi.txt evt_key=WeightsROZI train_base=376000
  # (NC in its own sample as well: the near NC background is the harder one)
  train_kinds="nue bkg nc"
  check_base=${check_base:-416000}
  evt_recipes=$here/ShowerLID/training/nuesel_ann_recipes_nd.fcl
fi
lid_recipes=$here/ShowerLID/training/lid_ann_recipes.fcl

# Untrained networks for the training sample jobs (they load them; the samples do not depend on
# them) and the check's comparison; the check's jobs load the network checked.
if [ $det = fd ]; then mva_train --bootstrap --quiet --output-dir "$work" "$lid_recipes"; fi
mva_train --bootstrap --quiet --output-dir "$work" "$evt_recipes"
jobs_net=$work/$evt_net

# sample_lines KIND: a piece's job file before its seeds; KIND nue (electron-neutrino CC), bkg
# (muon-neutrino CC and NC), numu (CC) or nc.
sample_lines() {
  local gen=physics.producers.generator
  echo "#include \"$sample_cfg\""
  if [ $det = fd ]; then
    echo "physics.producers.slid.WeightsShape: \"$work/weights_lid_shape_fd.txt\""
    echo "physics.producers.slid.WeightsShapeE: \"$work/weights_lid_shape_E_fd.txt\""
    echo "physics.analyzers.lidsample.OutputFile: \"lid_ann_sample.root\""
  fi
  echo "physics.producers.nuesel.$evt_key: \"$jobs_net\""
  [ ${#library[@]} -eq 0 ] || printf '%s\n' "${library[@]}"
  case $1 in
    nue) ;;
    bkg) echo "$gen.GenFlavors: [14]"; echo "$gen.ProcessSelection: \"all\"" ;;
    numu) echo "$gen.GenFlavors: [14]"; echo "$gen.ProcessSelection: \"CC\"" ;;
    nc) echo "$gen.GenFlavors: [14]"; echo "$gen.ProcessSelection: \"NC\"" ;;
  esac
  echo "physics.analyzers.evtsample.OutputFile: \"nuesel_ann_sample.root\""
}
# writer_counts NAME: the sample writers' counts of every piece of NAME.
writer_counts() {
  local d
  for d in "$work/$1"_*/; do
    grep -h '^LIDAnnSampleWriter:\|^EIDAnnSampleWriter:' "$d/job.log" | sed "s|^|$(basename "$d"): |" || true
  done
}
# train RECIPES COUNT TREE-FILE: mva_train on the recipes with every recipe's input files replaced.
train() {
  local name recipe=$1 count=$2 file=$3 i
  name=$(basename "$recipe" .fcl)
  {
    echo "#include \"$recipe\""
    for ((i = 0; i < count; ++i)); do
      echo "recipes[$i].min_events_per_class: $min_class"
      echo "recipes[$i].input.files: $(sample_files lid "$file")"
    done
  } > "$work/${name}_run.fcl"
  (cd "$work" && nice mva_train --output-dir "$out" "${name}_run.fcl" > "$name.log" 2>&1) ||
    { echo "make_lid_networks: training FAILED:" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
  grep -h "ROC" "$work/$name.log" || true
}

# (each sample set in a shell of its own: a second set's throttle in this shell could count the
# first set's ended jobs and run one job too many)
case $step in samples|train|all)
  # shellcheck disable=SC2086
  (samples lid "$train_base" "$events" "$pieces" sample_lines $train_kinds)
  writer_counts lid
  echo "make_lid_networks: samples in $work ($(elapsed))" ;;
esac
case $step in fit|train|all)
  if [ $det = fd ]; then train "$lid_recipes" 2 lid_ann_sample.root; fi
  train "$evt_recipes" 1 nuesel_ann_sample.root
  echo "make_lid_networks: networks in $out ($(elapsed))" ;;
esac
if [ "$step" = check ] || [ "$step" = all ]; then
  [ -f "$out$evt_net" ] || { echo "make_lid_networks: no $evt_net in $out to check" >&2; exit 1; }
  jobs_net=$out$evt_net
  (samples check "$check_base" "$check" "$pieces" sample_lines nue numu nc)
  writer_counts check
  kinds=()
  for k in nue numu nc; do
    for f in "$work/check_${k}"_*/nuesel_ann_sample.root; do kinds+=("$k=$f"); done
  done
  echo "make_lid_networks: the untrained network, for comparison:"
  evt_network_figures "$work/$evt_net" "${kinds[@]}" || true
  echo "make_lid_networks: the network of $out:"
  status=0
  evt_network_figures "$out$evt_net" "${kinds[@]}" || status=$?
  [ $status -eq 0 ] || { echo "make_lid_networks: the check FAILED (status $status, $(elapsed))" >&2; exit 1; }
  echo "make_lid_networks: check OK ($(elapsed))"
fi
