#!/usr/bin/env bash
# The main job: installs what is missing, builds only what the job needs (the "main_job" target:
# the art program, the plug-ins job/main.fcl names and the generated data files), then simulates,
# calibrates and slices a few far-detector spills with the embedded defaults. Outputs go to ./run/
# (or $ONYX_RUN_DIR; cleaned first), the build in ./build (or $ONYX_BUILD_DIR); arguments go to art, e.g. bash scripts/main-job.sh -n 5
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
run=${ONYX_RUN_DIR:-$here/run}
log="$run/main.log"
events="$run/main_events.root"
hists="$run/main_hist.root"
summary="$run/main_summary.root"

"$here/scripts/install-deps.sh"

start=$(date +%s.%N)
ONYX_BUILD_DIR=$build ONYX_TARGET=main_job "$here/scripts/build.sh"
built=$(date +%s.%N)

# Nothing of an earlier run may be taken for this run's output.
mkdir -p "$run"
rm -f "$events" "$hists" "$summary" "$log"

# shellcheck disable=SC1091
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
cd "$run"
status=0
art -c main.fcl "$@" >"$log" 2>&1 || status=$?
finished=$(date +%s.%N)

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f s", b - a }'; }
if [ "$status" -ne 0 ]; then
  echo "main job FAILED with status $status; the error in $log:" >&2
  # art's error block: from the first error or exception message to the end of the log (the
  # whole tail of the log when art stopped before its message logger, e.g. on a bad argument).
  block=$(awk '/^%MSG-[ews]|Exception/ { on = 1 } on' "$log" | tail -n 60)
  if [ -n "$block" ]; then echo "$block" >&2; else tail -n 20 "$log" >&2; fi
  exit "$status"
fi

# The summary analyzer's block, then the module timing table.
awk '/^Main job: / { on = 1; print; next } on && /^  / { print; next } on { exit }' "$log"
echo "event file     $events"
echo "histogram file $hists"
echo "summary file   $summary"
# The summary producer's end-of-job count of analysis records.
grep -o 'Summary records: [0-9]* in [0-9]* events' "$log" | tail -n 1 | sed 's/^/  /' || true
grep '^TimeReport' "$log" || true
echo "build $(seconds "$start" "$built"), run $(seconds "$built" "$finished")"
