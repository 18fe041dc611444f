#!/usr/bin/env bash
# The classifier files of the matching identification and its validation figures, by hand (not
# run by CI), over a packed library made by make-library.sh: training trees of swap and nominal
# events, template_pid_trainer writing the classifier files into the library directory, then
# independent validation events identified with every classifier and the flattening on.
#   LEM/scripts/make-pid-files.sh [LIBRARY_RUN_DIR] [BUILD_DIR]
# LIBRARY_RUN_DIR holds "packed/" (default run/lem-library); events per sample from LEM_PID_EVENTS
# (2000), forest trees from LEM_PID_TREES (50), seed LEM_PID_SEED (1).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$here/run/lem-library}" && pwd)
build=${2:-$here/build}
# shellcheck disable=SC1091
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job:$here:."
export LEM_LIBRARY_PATH="$out/packed" LEM_PID_PATH="$out/packed"
cd "$out"
n=${LEM_PID_EVENTS:-2000}
start=$(date +%s)
run() {  # job, then art's arguments
  local job=$1
  shift
  art -c "$job.fcl" "$@" > "$(basename "$job").log" 2>&1 || { echo "$job failed: see $out/$(basename "$job").log"; exit 1; }
}
run training/lem_pid_train_sig -n "$n" -T lem_pid_train_sig.root &
run training/lem_pid_train_bkg -n "$n" -T lem_pid_train_bkg.root &
run validation/lem_pid_validate_sig -n "$n" &
run validation/lem_pid_validate_bkg -n "$n" &
wait
echo "samples: $(( $(date +%s) - start )) s"
template_pid_trainer --tree lem_pid_train_sig.root --tree lem_pid_train_bkg.root --out packed --use-fit-input 0 \
  --trees "${LEM_PID_TREES:-50}" --seed "${LEM_PID_SEED:-1}" | tee template_pid_trainer.log | grep -v "^\.*$"
run validation/lem_pid_validate -T lem_pid_validate_tree.root
grep -A4 "^Matching identification" lem_pid_validate.log
echo "total: $(( $(date +%s) - start )) s"
