#!/bin/sh
# axis_frame_probe twice with one seed in a fresh directory: the same lines, the same 412-line
# macro (overwritten in place), three OK lines, status 0.
set -e
probe="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo stale > track.C
"$probe" 42 > out1
cp track.C first.C
"$probe" 42 > out2
cmp first.C track.C
cmp out1 out2
test "$(wc -l < track.C)" -eq 412
test "$(grep -c ': OK$' out1)" -eq 3
head -1 out1 | grep -qx '\*\* Starting TrackBasis tests \*\* '
