#!/bin/sh
# The electron-identification validation job on its three samples (electron-neutrino CC signal,
# muon-neutrino CC and NC backgrounds) and the figures: the signal efficiency at 90, 95 and 99 %
# background rejection against each background, for the electron-identification record's ANN and
# the shower-identification slice record's Value, and efficiency and rejection at ANN > 0.84.
# The judgement: both identifiers' efficiency at 90 % rejection of each background against the
# target of at least 0.50 by the shared rule (target_check: binomial error of the signal count;
# a miss by more than twice it fails). A figure named in out_of_reach (below; entries
# "identifier:background" separated by "|") is one the full-size run showed out of reach with the
# simplified simulation (docs/shower-identification.md gives the figure and the cause): its miss
# is printed and does not fail. A mode of "-" checks
# only that every sample printed its values (samples too small for figures, as under the
# sanitizers).
#   electron_id_validation.sh <art> <config> <events per sample> [target|-] [extra configuration line]
art=$1 config=$2 n=$3 mode=${4:-target} extra=${5:-}
out_of_reach=""
gen=physics.producers.generator
run() {  # name lines...
  name=$1; shift
  { echo "#include \"$config\""; printf '%s\n' "physics.analyzers.electronid.Sample: \"$name\"" "$@" "$extra"; } > "$name.fcl"
  "$art" -c "$name.fcl" -n "$n" > "$name.log" 2>&1 || { tail -n 30 "$name.log"; exit 1; }
  sed -n '/^==== electron id validation/,/^==== end of electron id validation/p' "$name.log" | grep '^value ' > "$name.values"
}
# The three samples run at once.
run nue_cc & p1=$!
run numu_cc "$gen.GenFlavors: [14]" "$gen.RandomSeed: 371011" "physics.producers.geantgen.Seed: 371012" & p2=$!
run nc "$gen.GenFlavors: [14]" "$gen.ProcessSelection: \"NC\"" "$gen.RandomSeed: 371021" \
  "physics.producers.geantgen.Seed: 371022" & p3=$!
wait $p1 && wait $p2 && wait $p3 || { echo "electron id validation: FAILED (a job failed)"; exit 1; }

# The signal efficiency at a background rejection by the shared rule (target_check
# --at-rejection, docs/validation.md: the cut rejects at least that fraction of the background,
# signal passes strictly above it, a NaN score never passes). Column 3: ANN, column 4: EventLID
# Value; scores SAMPLE COLUMN writes that column of the sample to SAMPLE.colCOLUMN.
scores() {  # sample column
  awk -v col="$2" '{ print $col }' "$1.values" > "$1.col$2"
}
figures() {  # background column
  scores nue_cc "$2" && scores "$1" "$2"
  for r in 0.90 0.95 0.99; do
    target_check "eff@$r" --at-rejection "$r" "nue_cc.col$2" "$1.col$2"
  done | awk '
    # "eff@R: cut C passes P of N signal (...) and ..."
    $3 == "nan" || $7 == 0 { none = 1; next }
    { r = substr($1, 5, length($1) - 5); line = line sprintf("  eff@%d%% %.3f (cut %.3g)", r * 100, $5 / $7, $3) }
    END { print none || line == "" ? "  (no events)" : line }'
}
echo "==== electron id validation figures"
for v in nue_cc numu_cc nc; do echo "$v events: $(wc -l < $v.values)"; done
for bkg in numu_cc nc; do
  echo "against $bkg, EID ANN:$(figures $bkg 3)"
  echo "against $bkg, EventLID Value:$(figures $bkg 4)"
  awk -v bkg="$bkg" '
    $2 == "nue_cc" { ++ns; if ($3 > 0.84) ++ps }
    $2 == bkg { ++nb; if ($3 <= 0.84) ++rb }
    END { if (ns && nb) printf "against %s, ANN > 0.84: efficiency %.3f rejection %.3f\n", bkg, ps / ns, rb / nb }' \
    nue_cc.values "$bkg.values"
done
echo "==== end of electron id validation figures"
[ "$(cat nue_cc.values numu_cc.values nc.values | wc -l)" -eq $((3 * n)) ] || { echo "electron id validation: FAILED (values missing)"; exit 1; }
if [ "$mode" = "-" ]; then echo "electron id validation: OK (figures not checked)"; exit 0; fi
failed=""
for id in "3 electron-ID network" "4 shower-ID record"; do
  col=${id%% *} label=${id#* }
  for bkg in numu_cc nc; do
    name="$label efficiency at 90 % rejection of $bkg"
    scores nue_cc "$col" && scores "$bkg" "$col"
    target_check "$name" --at-rejection 0.90 "nue_cc.col$col" "$bkg.col$col" ">=" 0.50
    status=$?
    [ $status -eq 2 ] && { echo "electron id validation: FAILED (target_check refused $name)"; exit 1; }
    if [ $status -eq 1 ]; then
      case "|$out_of_reach|" in
        *"|$label:$bkg|"*) echo "  ($name: out of reach with the simplified simulation, docs/shower-identification.md)" ;;
        *) failed="$failed; $name" ;;
      esac
    fi
  done
done
[ -z "$failed" ] || { echo "electron id validation: FAILED (${failed#; })"; exit 1; }
echo "electron id validation: OK"
