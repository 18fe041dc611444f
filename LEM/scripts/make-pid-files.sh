#!/usr/bin/env bash
# The classifier files of the matching identification (LEM/data/pid) and their validation figures,
# by hand (not run by CI). Every sample is matched against the committed library LEM/data/library
# as the default job matches it (job/road.fcl: two-stage search, the same weighting and kernel).
#   LEM/scripts/make-pid-files.sh [RUN_DIR] [BUILD_DIR]
# then, to commit what it made:  cp RUN_DIR/pid/* LEM/data/pid/ && cp RUN_DIR/pid/weights/* LEM/data/pid/weights/
#
# Samples (one interaction per event; seeds fixed in the job files):
#   training   job/training/lem_pid_train_{nue,numu,nc}.fcl        seeds 337001-4, 338001-4, 339001-4
#   validation job/validation/lem_pid_validate_{nue,numu,nc}.fcl   seeds 343001-4, 344001-4, 345001-4
#   nue: swap flux (muon neutrinos arriving as electron neutrinos), charged current -> signal
#   numu: muon-neutrino and antineutrino charged current; nc: neutral current of the nominal flux
# Sizes: LEM_PID_TRAIN_EVENTS (6000) per training sample, LEM_PID_VALIDATE_EVENTS (4000) per
# validation sample; forest trees LEM_PID_TREES (50), trainer seed LEM_PID_SEED (1); at most
# LEM_PID_JOBS (5) jobs at once. LEM_PID_REUSE=1 keeps sample files already in RUN_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "${1:-$here/run/lem-pid}"
out=$(cd "${1:-$here/run/lem-pid}" && pwd)
build=$(cd "${2:-$here/build}" && pwd)
# shellcheck disable=SC1091
source "$build/setup.sh"
export ONYX_SOURCE_DIR=$here
export FHICL_FILE_PATH="$here/job:$here:."
export LEM_LIBRARY_PATH="$here/LEM/data/library" LEM_PID_PATH="$out/pid"
cd "$out"
ntrain=${LEM_PID_TRAIN_EVENTS:-6000}
nval=${LEM_PID_VALIDATE_EVENTS:-4000}
jobs=${LEM_PID_JOBS:-5}
start=$(date +%s)

run() {  # job, then art's arguments
  local job=$1
  shift
  local t0
  t0=$(date +%s)
  nice art -c "$job.fcl" "$@" > "$(basename "$job").log" 2>&1 || { echo "$job failed: see $out/$(basename "$job").log"; return 1; }
  echo "$job: $(( $(date +%s) - t0 )) s"
}
pending=()
for k in nue numu nc; do
  [ "${LEM_PID_REUSE:-0}" = 1 ] && [ -s "lem_pid_train_$k.root" ] || pending+=("training/lem_pid_train_$k -n $ntrain -T lem_pid_train_$k.root")
  [ "${LEM_PID_REUSE:-0}" = 1 ] && [ -s "lem_pid_validate_$k.root" ] || pending+=("validation/lem_pid_validate_$k -n $nval -T lem_pid_validate_${k}_hist.root")
done
running=0
for p in "${pending[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || exit 1; running=$((running - 1)); fi
  # shellcheck disable=SC2086
  run $p &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do wait -n || exit 1; running=$((running - 1)); done
echo "samples: $(( $(date +%s) - start )) s"

t0=$(date +%s)
rm -rf pid
nice template_pid_trainer --tree lem_pid_train_nue.root --tree lem_pid_train_numu.root --tree lem_pid_train_nc.root \
  --out pid --use-fit-input 0 --trees "${LEM_PID_TREES:-50}" --seed "${LEM_PID_SEED:-1}" > template_pid_trainer.log 2>&1 ||
  { tail -n 20 template_pid_trainer.log; exit 1; }
grep -E "^template_pid_trainer|ROC|signal eff|rejection" template_pid_trainer.log || true
echo "training: $(( $(date +%s) - t0 )) s"

t0=$(date +%s)
status=0
nice art -c validation/lem_pid_validate.fcl -T lem_pid_validate_tree.root > lem_pid_validate.log 2>&1 || status=$?
sed -n '/^Matching identification/,/^Art has completed/p' lem_pid_validate.log | grep -v "^Art has"
echo "validation: $(( $(date +%s) - t0 )) s (exit status $status)"
ls -l pid pid/weights
echo "total: $(( $(date +%s) - start )) s"
