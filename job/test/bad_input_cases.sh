#!/usr/bin/env bash
# The main job on bad input: each case must end art with a non-zero status and a message naming
# what is at fault (the file, the module type, the figure that misses its bound or is unknown).
# Usage: bad_input_cases.sh <art> <main.fcl> <work dir>
set -euo pipefail
art=$1 main=$2 work=$3
mkdir -p "$work"
cd "$work"
failed=0
# case | override | text the log must hold
while IFS='|' read -r name override expected; do
  printf '#include "%s"\n%s\n' "$main" "$override" > "bad_$name.fcl"
  status=0
  "$art" -c "bad_$name.fcl" -n 1 > "bad_$name.log" 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    echo "case $name: art exited 0"; failed=1
  elif ! grep -qF -- "$expected" "bad_$name.log"; then
    echo "case $name: status $status but no \"$expected\" in the log:"; tail -n 15 "bad_$name.log"; failed=1
  fi
done <<'CASES'
type|physics.producers.slicer.module_type: Slicer4X|Slicer4X
gdml|services.Geometry.GDML: "Geometry/gdml/no-such-detector.gdml"|no-such-detector.gdml
macro|physics.producers.geantgen.G4AlgPSet.G4MacroPath: "g4onyx/no-such.mac"|no-such.mac
bound|physics.analyzers.summary.StrictBounds: true physics.analyzers.summary.Bounds: [ { Figure: "slices" Min: 100 } ]|miss their bounds: slices 
figure|physics.analyzers.summary.NonZero: [ "slicez" ]|"NonZero" names "slicez", which is not a figure of the block
CASES
[ "$failed" = 0 ] && echo "bad-input cases passed"
exit "$failed"
