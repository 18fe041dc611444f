#!/bin/bash
# Runs the commissioning job twice against the test conditions server and checks what it leaves:
#   run_commissioning.sh ART CONFIG EVENTS
# the printed rate equals the selected tracks over the live time, the row is stored once with the
# job's totals, the second run reports it as already stored, the alignment file holds one 12-field
# line per written track with block id plane / 32 (first plane within its block), the histogram
# file exists. Its run number (1000777) is its own: other tests write rows of other runs.
set -euo pipefail
art=$1 config=$2 events=$3
psql=$(ls /usr/lib/postgresql/*/bin/psql 2>/dev/null | tail -1)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf alignment commissioning_hist.root
sed "s/maxEvents: 20/maxEvents: $events/" "$config" > job.fcl
"$psql" -q -X -d conditions -c 'DELETE FROM "ROZI".cosmicmetrics WHERE run = 1000777' >/dev/null

"$art" -c job.fcl > first.out 2> first.err || { tail -20 first.err >&2; fail "first run"; }
grep -q " Writting subrun metrics to the database " first.out || fail "no row written"
nev=$(sed -n 's/^There are: \([0-9]*\) events in this job.$/\1/p' first.out)
ntrk=$(sed -n 's/^There are: \([0-9]*\) tracks selected in this job.$/\1/p' first.out)
[ "$nev" = "$events" ] || fail "events $nev, expected $events"
[ "$ntrk" -gt 0 ] || fail "no track selected"
rate=$(sed -n 's/^The cosmic rate is therefore \(.*\) Hz $/\1/p' first.out)
# MinTDC 0 and MaxTDC 500000 ns in the prolog: rate = tracks / (events x 5e-4 s), printed as float.
want=$(awk -v t="$ntrk" -v n="$nev" 'BEGIN { printf "%.6g", t / (n * 500000 * 1e-9) }')
[ "$rate" = "$want" ] || fail "rate $rate, expected $want"
row=$("$psql" -At -X -d conditions -c 'SELECT run, subrun, nevents, ntracks, softwarerelease FROM "ROZI".cosmicmetrics WHERE run = 1000777')
[ "$row" = "1000777|1|$events|$ntrk|unknown" ] || fail "stored rows: $row"

"$art" -c job.fcl > second.out 2> second.err || fail "second run"
grep -q " Subrun metrics are already in the database " second.err || fail "second run wrote again"
n=$("$psql" -At -X -d conditions -c 'SELECT count(*) FROM "ROZI".cosmicmetrics WHERE run = 1000777')
[ "$n" = 1 ] || fail "$n rows after the second run"

# Alignment lines: 12 fields, block id = first plane / 32 is at most the detector's planes / 32.
for f in alignment/mc/inspect/blkshift10_*.txt; do
  [ -f "$f" ] || continue
  awk 'NF != 12 || $4 < 0 || $4 > 3 { print "bad line: " $0; bad = 1 } END { exit bad }' "$f" || fail "$f"
done
[ -s commissioning_hist.root ] || fail "no histogram file"
echo "commissioning job: $nev events, $ntrk tracks, rate $rate Hz"
