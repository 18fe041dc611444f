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

# The signal above the cut that rejects at least the fraction r of the background, for each r
# given: the cut is the smallest background value with at least r of the background at or below
# it. Column 3: ANN, column 4: EventLID Value. Prints "r passing total cut" for each r (cut "-"
# without background events).
cuts() {  # background column r...
  bkg=$1 col=$2
  shift 2
  awk -v col="$col" -v bkg="$bkg" '$2 == bkg { print $col }' "$bkg.values" | sort -g > "$bkg.sorted"
  awk -v col="$col" -v rs="$*" '
    BEGIN { nb = ns = 0 }
    FILENAME == ARGV[1] { b[++nb] = $1; next }
    { s[ns++] = $col }
    END {
      nr = split(rs, r, " ")
      for (k = 1; k <= nr; ++k) {
        if (nb == 0) { print r[k], 0, ns, "-"; continue }
        i = int(r[k] * nb); if (i < r[k] * nb) ++i; if (i < 1) i = 1
        pass = 0
        for (j = 0; j < ns; ++j) if (s[j] > b[i]) ++pass
        print r[k], pass, ns, b[i]
      }
    }' "$bkg.sorted" nue_cc.values
}
passing() {  # background column: the signal count above the 90 % cut and the signal total
  cuts "$1" "$2" 0.90 | awk '{ print $2, $3 }'
}
figures() {  # background column
  cuts "$1" "$2" 0.90 0.95 0.99 | awk '
    $3 == 0 || $4 == "-" { none = 1; next }
    { line = line sprintf("  eff@%d%% %.3f (cut %.3g)", $1 * 100, $2 / $3, $4) }
    END { print none ? "  (no events)" : line }'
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
    # shellcheck disable=SC2046
    target_check "$name" --efficiency $(passing "$bkg" "$col") ">=" 0.50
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
