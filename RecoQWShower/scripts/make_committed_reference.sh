#!/usr/bin/env bash
# Remakes the shower builder's committed reference data: the eleven dE/dx library files and the
# five trained networks, from job/training/make_shower_reference.sh with the sizes they were made
# with: 3000 events per library sample (photons, muons, neutral pions, protons, neutrons, charged
# pions, electrons and beam electron-neutrino CC interactions) and 3000 per network training
# sample (beam electron-neutrino CC; beam muon-neutrino CC and NC).
#   -d fd (the default): the far detector's files in RecoQWShower/data/, seeds 300011-300094,
#         310001-310004 and 320001-320004, at most 5 jobs at once;
#   -d nd: the near detector's in RecoQWShower/data/nd/ (the same file names), seeds
#         305011-305094, 315001-315004 and 325001-325004, trainer seeds of
#         job/training/shower_ann_recipes_nd.fcl, at most 6 jobs at once.
# The shower-identification networks train on the builder's showers: remake them afterwards
# (ShowerLID/training/make_lid_networks.sh, with -d nd for the near detector's event network).
#   make_committed_reference.sh [-d fd|nd] [WORK_DIR]   (art and the trainer from $ONYX_BUILD_DIR, ./build)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
det=fd
if [ "${1:-}" = -d ]; then det=${2:?"make_committed_reference: -d needs fd or nd"}; shift 2; fi
case $det in
  fd) data=$here/RecoQWShower/data jobs=5 ;;
  nd) data=$here/RecoQWShower/data/nd jobs=6 ;;
  *) echo "make_committed_reference: unknown detector \"$det\" (fd or nd)" >&2; exit 2 ;;
esac
work=${1:-$(mktemp -d)}
nice -n 10 bash "$here/job/training/make_shower_reference.sh" -d "$det" -n 3000 -a 3000 -j "$jobs" -m 100 \
  -o "$data" -w "$work"
echo "make_committed_reference: logs in $work"
