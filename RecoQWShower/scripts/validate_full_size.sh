#!/usr/bin/env bash
# The full-size runs of the shower builder's and the electron identification's validations
# (outside CI; docs/validation.md records their figures with the commit): the five samples of
# RecoQWShower/test/shower_validation.sh and the three of ShowerLID/validation/electron_id_validation.sh,
# each judged against its physics target by target_check. The samples of one validation run at
# once (5, then 3 jobs), under nice.
#   validate_full_size.sh [SHOWER_EVENTS (1500)] [ELECTRON_ID_EVENTS (1500)] [WORK_DIR]
# The art program and target_check come from $ONYX_BUILD_DIR (./build).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
shower_events=${1:-1500} eid_events=${2:-1500} work=${3:-$(mktemp -d)}
# shellcheck disable=SC1091
source "$build/setup.sh"
mkdir -p "$work/showers" "$work/electron_id"
echo "commit $(git -C "$here" rev-parse --short HEAD)$(git -C "$here" diff --quiet HEAD -- . || echo ' (with local changes)')"
status=0
started=$(date +%s)
(cd "$work/showers" && nice -n 10 sh "$here/RecoQWShower/test/shower_validation.sh" "$build/bin/art" \
  "$here/job/validation/showers_fd.fcl" "$shower_events" target) || status=1
echo "shower validation: $(( $(date +%s) - started )) s"
started=$(date +%s)
(cd "$work/electron_id" && nice -n 10 sh "$here/ShowerLID/validation/electron_id_validation.sh" "$build/bin/art" \
  "$here/job/validation/electron_id_fd.fcl" "$eid_events" target) || status=1
echo "electron id validation: $(( $(date +%s) - started )) s; logs in $work"
exit $status
