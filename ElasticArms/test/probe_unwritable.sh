#!/bin/sh
# spring_fit_probe where "f.root" cannot be created (a directory of that name is in the way):
# a message naming the file and a non-zero exit.
probe=$1
dir=$(mktemp -d) || exit 2
mkdir "$dir/f.root"
out=$(cd "$dir" && "$probe" 2>&1); status=$?
rm -rf "$dir"
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "FAILED: exit status 0"; exit 1; }
printf '%s\n' "$out" | grep -Fq 'f.root' || { echo "FAILED: no message names f.root"; exit 1; }
