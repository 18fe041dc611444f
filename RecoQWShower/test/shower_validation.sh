#!/bin/sh
# The shower-builder validation job on its five samples (run at once) and its judgement: the
# electron shower resolution, RMS/mean of E/E_true of electrons of 1-2 GeV, against its target of
# at most 20 % by the shared rule (ShowerValidation prints the target::Judge line with the
# figure's bootstrap error; a miss by more than twice it fails).
# A gross-failure check stays: at least 80 % of muons flagged IsMuon. A mode of "-" checks only
# that every sample printed its figures (samples too small for figures, as under the sanitizers).
#   shower_validation.sh <art> <config> <events per sample> [target|-] [extra configuration line]
art=$1 config=$2 n=$3 mode=${4:-target} extra=${5:-}
run() {  # name lines...
  name=$1; shift
  { echo "#include \"$config\""; printf '%s\n' "services.TFileService.fileName: \"${name}_hist.root\"" "$@" "$extra"; } > "$name.fcl"
  "$art" -c "$name.fcl" -n "$n" > "$name.log" 2>&1 || { tail -n 30 "$name.log"; return 1; }
}
gen=physics.producers.generator
run electrons & p1=$!
run photons "$gen.PDG: [22]" "$gen.Seed: 340011" & p2=$!
run pizeros "$gen.PDG: [111]" "$gen.P0: [2.0]" "$gen.SigmaP: [1.0]" "$gen.Seed: 340021" & p3=$!
run muons "$gen.PDG: [13]" "$gen.P0: [2.0]" "$gen.SigmaP: [1.0]" "$gen.Seed: 340031" & p4=$!
run nue_cc "$gen: @local::road.generator" "$gen.EventsPerSpill: 1" "$gen.GenFlavors: [12]" \
  "$gen.ProcessSelection: \"CC\"" "$gen.RandomSeed: 340041" & p5=$!
failed=0
for p in $p1 $p2 $p3 $p4 $p5; do wait $p || failed=1; done
[ $failed -eq 0 ] || { echo "shower validation: FAILED (a job failed)"; exit 1; }
for name in electrons photons pizeros muons nue_cc; do
  echo "---- $name"
  sed -n '/^==== shower validation/,/^==== end of shower validation/p' "$name.log"
  grep '^energy target\|^shower resolution target' "$name.log"
done
rms=$(sed -n 's/^electrons 1-2 GeV: n \([0-9]*\) .*RMS\/mean \([0-9.]*\) .*/\1 \2/p' electrons.log)
mu=$(sed -n 's/^IsMuon rate: muons \([0-9.]*\) .*/\1/p' muons.log)
echo "electrons 1-2 GeV (n, RMS/mean): $rms; muons flagged: $mu"
if [ "$mode" = "-" ]; then
  test "$(cat ./*.log | grep -c '^==== end of shower validation')" -eq 5 || { echo "shower validation: FAILED (figures missing)"; exit 1; }
  echo "shower validation: OK (figures not checked)"
  exit 0
fi
verdict=$(grep '^shower resolution target:' electrons.log)
echo "${verdict:-shower resolution target: no electrons of 1-2 GeV}"
case "$verdict" in
  *": met"|*": within 2σ") ;;
  *) echo "shower validation: FAILED (electron resolution)"; exit 1 ;;
esac
echo "$mu" | awk '{ exit !($1 >= 0.80) }' || { echo "shower validation: FAILED (muon flag)"; exit 1; }
echo "shower validation: OK"
