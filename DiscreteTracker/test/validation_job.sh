#!/bin/sh
# The discrete-track validation job on a small sample: fails only on gross failure (the
# analyzer's check line: 3-D efficiency below 0.8 or 68 % angle above 5 degrees).
#   usage: validation_job.sh <art> <config> <events>
"$1" -c "$2" -n "$3" > out.txt 2>&1 || { cat out.txt; exit 1; }
sed -n '/==== discrete tracks: validation/,/==== end of discrete tracks/p' out.txt
grep -q '^discrete track check (.*): OK$' out.txt || { echo "discrete track check failed"; exit 1; }
