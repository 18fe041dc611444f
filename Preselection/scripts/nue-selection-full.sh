#!/usr/bin/env bash
# The electron-neutrino selection's full-size validation, outside CI: the three samples of
# job/validation/nue_selection*_fd.fcl (signal, beam, cosmics) in pieces run side by side under
# nice, then nue_selection_report over every piece (docs/nue-selection.md).
#
#   nue-selection-full.sh [-s SIGNAL] [-b BEAM] [-c COSMICS] [-p PIECES] [-j JOBS] [-w DIR] [-o] [-- REPORT_ARGS]
#
# SIGNAL, BEAM 600 and COSMICS 20 events, each cut into PIECES (5) pieces; JOBS (5) jobs at once;
# DIR $ONYX_BUILD_DIR/nue_selection_full. Piece k of sample s (0 signal, 1 beam, 2 cosmics) gets
# the seeds 375000 + 100 s + 10 k + 1..4 (generator, transport, photon transport, readout), so a
# rerun makes the same events. -o opens the preselection's energy window (0-1000 GeV): the trees
# then carry every slice's calorimetric energy past the other cuts, and
# "nue_selection_report --energy-window LO HI" gives the flow of any window from that one run
# (how the far table's window is tuned). REPORT_ARGS go to nue_selection_report.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
signal=600 beam=600 cosmics=20 pieces=5 jobs=5 work="" open=0
while getopts "s:b:c:p:j:w:o" opt; do
  case $opt in
    s) signal=$OPTARG ;; b) beam=$OPTARG ;; c) cosmics=$OPTARG ;; p) pieces=$OPTARG ;; j) jobs=$OPTARG ;;
    w) work=$OPTARG ;; o) open=1 ;;
    *) echo "usage: $0 [-s signal] [-b beam] [-c cosmics] [-p pieces] [-j jobs] [-w dir] [-o] [-- report args]" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))
work=${work:-$build/nue_selection_full}
mkdir -p "$work"
work=$(cd "$work" && pwd)
# shellcheck disable=SC1091
source "$build/setup.sh"

declare -A config=([signal]=validation/nue_selection_fd.fcl [beam]=validation/nue_selection_beam_fd.fcl
                   [cosmics]=validation/nue_selection_cosmics_fd.fcl)
declare -A events=([signal]=$signal [beam]=$beam [cosmics]=$cosmics) number=([signal]=0 [beam]=1 [cosmics]=2)
list="$work/jobs.txt"
: > "$list"
files=()
for s in signal beam cosmics; do
  n=${events[$s]}
  [ "$n" -gt 0 ] || continue
  for k in $(seq 1 "$pieces"); do
    # the first (n mod pieces) pieces take one event more
    m=$((n / pieces + (k <= n % pieces ? 1 : 0)))
    [ "$m" -gt 0 ] || continue
    seed=$((375000 + 100 * ${number[$s]} + 10 * k))
    f="$work/${s}_$k"
    {
      echo "#include \"${config[$s]}\""
      echo "services.TFileService.fileName: \"$f.root\""
      echo "physics.producers.zevmaker.ZEVFilename: \"${f}_summary.root\""
      echo "source.firstSubRun: $((1000 * (${number[$s]} + 1) + k))"
      if [ "$s" = cosmics ]; then
        echo "physics.producers.generator.Seed: $((seed + 1))"
      else
        echo "physics.producers.generator.RandomSeed: $((seed + 1))"
      fi
      echo "physics.producers.geantgen.Seed: $((seed + 2))"
      echo "physics.producers.photrans.Seed: $((seed + 3))"
      echo "physics.producers.daq.Seed: $((seed + 4))"
      if [ "$open" = 1 ]; then
        echo "physics.producers.nuepresel.fd.RecoELow: 0"
        echo "physics.producers.nuepresel.fd.RecoEHigh: 1000"
      fi
    } > "$f.fcl"
    echo "$f $m" >> "$list"
    files+=("$f.root")
  done
done
echo "nue-selection-full: $(wc -l < "$list") jobs in $work, $jobs at a time"
start=$(date +%s)
# shellcheck disable=SC2016
xargs -P "$jobs" -L 1 bash -c 'cd "$(dirname "$0")" && nice -n ${ONYX_NICE:-10} art -c "$0.fcl" -n "$1" > "$0.log" 2>&1 || echo "FAILED $0 (see $0.log)"' < "$list"
echo "nue-selection-full: samples took $(($(date +%s) - start)) s"
nue_selection_report "$@" "${files[@]}"
