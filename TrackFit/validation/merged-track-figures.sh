#!/usr/bin/env bash
# The merged-track figures at full size (outside CI): the track figures job of the tests
# (TrackFit/test/jobs/track_figures.fcl: fixture interactions, four per event, their truth 2-D
# tracks split and left in one view as there, the merger, the quality check's track stage) on
# EVENTS events; docs/track-merger.md records its figures with the commit. CI runs the same job
# on 50 events (test trackmerge_figures). Exit status 1 when the job fails, which includes an
# efficiency missed by more than twice its error.
#   merged-track-figures.sh [-n EVENTS (2000)] [-w WORK_DIR ($ONYX_BUILD_DIR/merged_track_figures)]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=2000 work=""
while getopts "n:w:" opt; do
  case $opt in
    n) events=$OPTARG ;; w) work=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-w work_dir]" >&2; exit 2 ;;
  esac
done
[[ $events =~ ^[1-9][0-9]*$ ]] || { echo "merged-track-figures: events must be a positive integer, not \"$events\"" >&2; exit 2; }
work=${work:-$build/merged_track_figures}
mkdir -p "$work"
# shellcheck disable=SC1091
source "$build/setup.sh"
started=$(date +%s)
status=0
(cd "$work" && nice art -c "$here/TrackFit/test/jobs/track_figures.fcl" -n "$events" > job.log 2>&1) || status=1
grep "^RecoQualityCheck: track" "$work/job.log" || tail -n 20 "$work/job.log"
echo "merged-track-figures: $events events in $(( $(date +%s) - started )) s; log $work/job.log"
exit $status
