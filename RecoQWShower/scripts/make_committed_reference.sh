#!/usr/bin/env bash
# Remakes the shower builder's committed reference data in RecoQWShower/data/: the eleven dE/dx
# library files and the five trained networks, from job/training/make_shower_reference.sh with
# the sizes they were made with: 3000 events per library sample (photons, muons, neutral pions,
# protons, neutrons, charged pions, electrons and beam electron-neutrino CC interactions, seeds
# 300011-300094) and 3000 per network training sample (beam electron-neutrino CC, seeds
# 310001-310004; beam muon-neutrino CC and NC, seeds 320001-320004), at most 5 jobs at once.
# The shower-identification networks train on the builder's showers: remake them afterwards
# (ShowerLID/training/make_lid_networks.sh).
#   make_committed_reference.sh [WORK_DIR]     (art and the trainer from $ONYX_BUILD_DIR, ./build)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$(mktemp -d)}
nice -n 10 bash "$here/job/training/make_shower_reference.sh" -n 3000 -a 3000 -j 5 -m 100 \
  -o "$here/RecoQWShower/data" -w "$work"
echo "make_committed_reference: logs in $work"
