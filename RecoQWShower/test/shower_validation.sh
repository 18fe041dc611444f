#!/bin/sh
# The shower-builder validation job on its five samples; fails only on gross failure: electrons
# of 1-2 GeV with RMS/mean of E/E_true above the limit (20 %), or fewer than 80 % of muons
# flagged IsMuon. A limit of "-" checks only that every sample printed its figures (samples too
# small for figures, as under the sanitizers).
#   shower_validation.sh <art> <config> <events per sample> [RMS/mean limit] [extra configuration line]
art=$1 config=$2 n=$3 limit=${4:-0.20} extra=${5:-}
run() {  # name lines...
  name=$1; shift
  { echo "#include \"$config\""; printf '%s\n' "$@" "$extra"; } > "$name.fcl"
  "$art" -c "$name.fcl" -n "$n" > "$name.log" 2>&1 || { tail -n 30 "$name.log"; exit 1; }
  echo "---- $name"
  sed -n '/^==== shower validation/,/^==== end of shower validation/p' "$name.log"
}
gen=physics.producers.generator
run electrons
run photons "$gen.PDG: [22]" "$gen.Seed: 340011"
run pizeros "$gen.PDG: [111]" "$gen.P0: [2.0]" "$gen.SigmaP: [1.0]" "$gen.Seed: 340021"
run muons "$gen.PDG: [13]" "$gen.P0: [2.0]" "$gen.SigmaP: [1.0]" "$gen.Seed: 340031"
run nue_cc "$gen: @local::road.generator" "$gen.EventsPerSpill: 1" "$gen.GenFlavors: [12]" \
  "$gen.ProcessSelection: \"CC\"" "$gen.RandomSeed: 340041"
rms=$(sed -n 's/^electrons 1-2 GeV: n \([0-9]*\) .*RMS\/mean \([0-9.]*\) .*/\1 \2/p' electrons.log)
mu=$(sed -n 's/^IsMuon rate: muons \([0-9.]*\) .*/\1/p' muons.log)
echo "electrons 1-2 GeV (n, RMS/mean): $rms; muons flagged: $mu"
if [ "$limit" = "-" ]; then
  test "$(cat ./*.log | grep -c '^==== end of shower validation')" -eq 5 || { echo "shower validation: FAILED (figures missing)"; exit 1; }
  echo "shower validation: OK (figures not checked)"
  exit 0
fi
echo "$rms" | awk -v limit="$limit" '{ exit !($1 > 0 && $2 <= limit) }' || { echo "shower validation: FAILED (electron resolution)"; exit 1; }
echo "$mu" | awk '{ exit !($1 >= 0.80) }' || { echo "shower validation: FAILED (muon flag)"; exit 1; }
echo "shower validation: OK"
