#!/usr/bin/env bash
# The full-size runs of the slicing and vertex validations (docs/validation.md): the CI jobs'
# configurations in pieces with their own seeds, run at once under nice, their values pooled and
# judged by target_check.
#   slicing  job/validation/slicing_beam_fd.fcl, three beam interactions per spill; piece k seeds
#            371000 + 10k + 1..4 (generator, transport, photon transport, readout)
#   vertex   job/validation/vertex_numu_fd.fcl (piece k seeds 382000 + 10k + 1..4) and
#            vertex_nue_fd.fcl (383000 + 10k + 1..4), one interaction per spill; judged against
#            the figures recorded in VertexFinder/vertextargets.fcl (none recorded: printed only)
#
#   targets-full-size.sh [-s slicing|vertex|all] [-n SPILLS] [-v EVENTS] [-j JOBS] [-w WORK_DIR]
#
# Sizes: -n 2000 slicing spills, -v 3000 events per vertex sample, split over JOBS (5) pieces.
# WORK_DIR: $ONYX_BUILD_DIR/targets_full_size. Ends with status 3 when a target is missed by more
# than twice its error, 1 when a job fails (naming its log), 2 for bad arguments.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
step=all spills=2000 events=3000 jobs=5 work=""
while getopts "s:n:v:j:w:" opt; do
  case $opt in
    s) step=$OPTARG ;; n) spills=$OPTARG ;; v) events=$OPTARG ;; j) jobs=$OPTARG ;; w) work=$OPTARG ;;
    *) echo "usage: $0 [-s slicing|vertex|all] [-n spills] [-v events] [-j jobs] [-w work_dir]" >&2; exit 2 ;;
  esac
done
case $step in all|slicing|vertex) ;; *) echo "targets-full-size: unknown step \"$step\" (-s)" >&2; exit 2 ;; esac
for v in "$spills" "$events" "$jobs"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "targets-full-size: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
work=${work:-$build/targets_full_size}
mkdir -p "$work"
work=$(cd "$work" && pwd)
# shellcheck disable=SC1091
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
echo "targets-full-size: commit $(git -C "$here" rev-parse --short HEAD)$(git -C "$here" diff --quiet HEAD || echo ' (with uncommitted changes)'), work $work"

# pieces NAME CONFIG TOTAL SEEDBASE ANALYZER LINE: JOBS art jobs of CONFIG at once in
# WORK/NAME_k/, piece k with its share of TOTAL events, seeds SEEDBASE + 10k + 1..4, the
# analyzer's values in values.txt and LINE (the analyzer judges nothing: only the pooled figures
# count); fails naming the log of a failed piece.
pieces() {
  local name=$1 cfg=$2 total=$3 base=$4 ana=$5 line=$6 k pids=() n
  for ((k = 1; k <= jobs; ++k)); do
    n=$(( total / jobs + (k <= total % jobs ? 1 : 0) ))
    mkdir -p "$work/${name}_$k"
    cat > "$work/${name}_$k/piece.fcl" <<EOF
#include "validation/$cfg"
source.maxEvents: $n
physics.producers.generator.RandomSeed: $((base + 10 * k + 1))
physics.producers.geantgen.Seed: $((base + 10 * k + 2))
physics.producers.photrans.Seed: $((base + 10 * k + 3))
physics.producers.daq.Seed: $((base + 10 * k + 4))
physics.analyzers.$ana.ValuesFile: "values.txt"
physics.analyzers.$ana.$line
EOF
    (cd "$work/${name}_$k" && exec nice art -c piece.fcl > piece.log 2>&1) &
    pids+=($!)
  done
  local failed=0
  for ((k = 1; k <= jobs; ++k)); do
    if ! wait "${pids[k - 1]}"; then
      echo "targets-full-size: $name piece $k FAILED; see $work/${name}_$k/piece.log" >&2
      failed=1
    fi
  done
  [[ $failed == 0 ]] || exit 1
  cat "$work/${name}"_*/values.txt | grep -v '^#' > "$work/$name.values"
}

missed=0
judge() { target_check "$@" || { [[ $? == 1 ]] && missed=1; } || exit 2; }

if [[ $step == all || $step == slicing ]]; then
  start=$SECONDS
  pieces slicing slicing_beam_fd.fcl "$spills" 371000 quality "JudgeTargets: false"
  v=$work/slicing.values
  awk '{print $1}' "$v" > "$work/slicing.completeness"
  awk '{print $3}' "$v" > "$work/slicing.purity_with_noise"
  total=$(wc -l < "$v")
  ends=$(awk '$4 > $1 * $5' "$v" | wc -l)
  echo "slicing: $spills spills, $total interactions, $((SECONDS - start)) s"
  judge "slicing median completeness" --median "$work/slicing.completeness" ">=" 0.95
  judge "slicing median purity, noise hits counted" --median "$work/slicing.purity_with_noise" ">=" 0.95
  judge "slicing interactions ending in the noise slice" --efficiency "$ends" "$total" "<=" 0.02
fi

if [[ $step == all || $step == vertex ]]; then
  for s in numu nue; do
    start=$SECONDS
    base=$([[ $s == numu ]] && echo 382000 || echo 383000)
    pieces "vertex_$s" "vertex_${s}_fd.fcl" "$events" "$base" vertex "Recorded: []"
    awk -v t="${s}_CC" '$1 == t {print $2}' "$work/vertex_$s.values" > "$work/vertex_$s.dr"
    recorded=$(grep -o "Sample: \"$s CC\" Dr68: [0-9.]*" "$here/VertexFinder/vertextargets.fcl" | awk '{print $NF}' || true)
    echo "vertex $s CC: $events events, $(wc -l < "$work/vertex_$s.dr") matched slices with one vertex, $((SECONDS - start)) s"
    if [[ -n $recorded ]]; then
      judge "vertex $s CC 68% of |dr| (cm) against the recorded figure" --quantile 0.68 "$work/vertex_$s.dr" "<=" "$recorded"
    else
      target_check "vertex $s CC 68% of |dr| (cm), none recorded" --quantile 0.68 "$work/vertex_$s.dr" "<=" 1e9
    fi
  done
fi
[[ $missed == 0 ]] || exit 3
