#!/bin/sh
# The test harness job on the far detector: both events print the same, non-empty surface list.
set -e
"$1" -c "$2" > out.txt 2>&1 || { cat out.txt; exit 1; }
grep '^surface ' out.txt > surfaces.txt
n=$(wc -l < surfaces.txt)
test "$n" -ge 2
half=$((n / 2))
test $((half * 2)) -eq "$n"
head -n "$half" surfaces.txt > first.txt
tail -n "$half" surfaces.txt > second.txt
cmp first.txt second.txt
head -1 first.txt | grep -q '^surface 0 '
