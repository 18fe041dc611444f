#!/usr/bin/env bash
# The far-detector matching library, by hand (not run by CI): the three library samples and two
# held-out trial samples simulated in parallel, packed with 100 heads of 2000 children, then the
# matching check on the trials and on the library's own signal trees. The default job's library,
# LEM/data/library, is OUT_DIR/packed of a run with the defaults; remake it whenever the
# simulation or the calibration constants change (the trees hold calibrated charges):
#   nice LEM/scripts/make-library.sh run/lem-library build && cp run/lem-library/packed/* LEM/data/library/
# Sizes (events per sample) from the environment: LEM_SIG (3000), LEM_BKG (5100), LEM_ENRICH
# (2000), LEM_TRIALS (500 of each trial sample).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "${1:-$here/run/lem-library}" && cd "${1:-$here/run/lem-library}" && pwd)
build=${2:-$here/build}
# shellcheck disable=SC1091
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job:$here:."
cd "$out"
start=$(date +%s)
run() {  # job, events, histogram file
  art -c "training/$1.fcl" -n "$2" -T "$3" > "$1.log" 2>&1 || { echo "$1 failed: see $out/$1.log"; exit 1; }
}
run lem_library_sig "${LEM_SIG:-3000}" lem_hist_sig.root &
run lem_library_bkg "${LEM_BKG:-5100}" lem_hist_bkg.root &
run lem_library_enrich "${LEM_ENRICH:-2000}" lem_hist_enrich.root &
run lem_trials_sig "${LEM_TRIALS:-500}" lem_trials_sig.root &
run lem_trials_bkg "${LEM_TRIALS:-500}" lem_trials_bkg.root &
wait
echo "simulation: $(( $(date +%s) - start )) s"
template_library_packer pack --trees . --out packed --heads 100 --children 2000 --seed 1
template_library_packer verify packed
template_match_check --library packed --trials lem_trials_sig.root --trials lem_trials_bkg.root --heads
template_match_check --library packed --self --trials lem_hist_sig.root
echo "total: $(( $(date +%s) - start )) s"
