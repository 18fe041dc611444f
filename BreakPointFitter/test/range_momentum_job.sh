#!/bin/sh
# The range-momentum validation job on a small sample: fails only on gross failure, i.e. the
# analyzer's check of the stopping 1-2 GeV/c bin (|bias| < 5 %, 68 % half-width < 10 %) or more
# than 5 % of the fits throwing.   usage: range_momentum_job.sh <art> <config> <events>
"$1" -c "$2" -n "$3" > out.txt 2>&1 || { cat out.txt; exit 1; }
sed -n '/==== range momentum/,/^range momentum check/p' out.txt
grep -q '^range momentum check (.*): OK$' out.txt || { echo "range momentum check failed"; exit 1; }
summary=$(grep '^BreakPoint: [0-9]* tracks from [0-9]* fits ([0-9]* failed)' out.txt) ||
  { echo "no BreakPoint summary line"; exit 1; }
echo "$summary"
fits=$(echo "$summary" | sed 's/.* from \([0-9]*\) fits.*/\1/')
failed=$(echo "$summary" | sed 's/.*(\([0-9]*\) failed).*/\1/')
test "$fits" -gt 0 || { echo "no fits"; exit 1; }
test $((failed * 20)) -le "$fits" || { echo "more than 5 % of the fits failed"; exit 1; }
