#!/usr/bin/env bash
# The main job's checksum against its seeds, one spill per run: the same seeds give the same
# checksum, a change of any one module's seed gives another.
# Usage: checksum_cases.sh <art> <main.fcl> <work dir>
set -euo pipefail
art=$1 main=$2 work=$3
mkdir -p "$work"
cd "$work"

checksum() {  # <case name> <fcl override lines>
  printf '#include "%s"\n%s\n' "$main" "$2" > "case_$1.fcl"
  "$art" -c "case_$1.fcl" -n 1 > "case_$1.log" 2>&1 || { echo "case $1: art failed"; tail -n 20 "case_$1.log"; exit 1; }
  sed -n 's/^  checksum \([0-9a-f]*\)$/\1/p' "case_$1.log"
}

reference=$(checksum default "")
[ -n "$reference" ] || { echo "no checksum line in case_default.log"; exit 1; }
failed=0
# case | override | expected relation to the default run's checksum
while IFS='|' read -r name override relation; do
  value=$(checksum "$name" "$override")
  if { [ "$relation" = same ] && [ "$value" != "$reference" ]; } ||
     { [ "$relation" = differs ] && [ "$value" = "$reference" ]; }; then
    echo "case $name: checksum $value, default $reference, expected $relation"
    failed=1
  fi
done <<'CASES'
repeat||same
generator|physics.producers.generator.RandomSeed: 1|differs
transport|physics.producers.geantgen.Seed: 1|differs
photons|physics.producers.photrans.Seed: 1|differs
readout|physics.producers.daq.Seed: 1|differs
CASES
[ "$failed" = 0 ] && echo "checksum cases passed (default $reference)"
exit "$failed"
