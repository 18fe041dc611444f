#!/usr/bin/env bash
# The reconstructed-variable identifier's validation: samples of electron-neutrino CC, muon-
# neutrino CC and NC interactions (RecVarPID/scripts/rvp-samples.sh; seeds 514001-516034 for the
# default four pieces of each kind, other than the training's), the identifier booking the files
# of FILES_DIR, then rvp_figures judges the signal efficiency at 90 % rejection of each background
# against its target (docs/validation.md). Exits with rvp_figures' status (1: a target missed by
# more than twice its error).
#
#   validate-rvp.sh [-n EVENTS] [-j JOBS] [-d FILES_DIR] [-w WORK_DIR]
#
# EVENTS of each kind (3000), in JOBS pieces each (4, at most 4 at once), FILES_DIR
# RecVarPID/data, WORK_DIR $ONYX_BUILD_DIR/rvp_validation.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=3000 jobs=4 files="$here/RecVarPID/data" work=""
while getopts "n:j:d:w:" opt; do
  case $opt in
    n) events=$OPTARG ;; j) jobs=$OPTARG ;; d) files=$OPTARG ;; w) work=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-j jobs] [-d files_dir] [-w work_dir]" >&2; exit 2 ;;
  esac
done
for v in "$events" "$jobs"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "validate-rvp: sizes and jobs must be positive integers, not \"$v\"" >&2; exit 2; }
done
for f in BDT_12vars_20121102.xml BDT_15vars_20130408.xml; do
  [ -f "$files/$f" ] || { echo "validate-rvp: no classifier file $files/$f" >&2; exit 2; }
done
files=$(cd "$files" && pwd)
# shellcheck source=rvp-samples.sh
source "$here/RecVarPID/scripts/rvp-samples.sh"
work=$(made_dir "${work:-$build/rvp_validation}")
build_env job

rvp_samples val 514000 "$events" "$jobs" "$files"
status=0
rvp_figures "$work"/val_*/rvp_sample.root || status=$?
exit $status
