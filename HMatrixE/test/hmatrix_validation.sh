#!/bin/bash
# The H-matrix validation: the study on single electrons and on single neutral pions (seeds other
# than the files' sample), then the pass fractions of cut levels 8-10; fails unless electrons
# pass all three more often. The two samples run at once.
# With a fourth argument "print" (the sanitizer build, whose files come from a sample too small for
# a physics figure) the fractions are only printed.
#   hmatrix_validation.sh <art> <hmatrix_pass_fractions> <events> <work_dir> [compare|print]
set -euo pipefail
art=$1 reader=$2 events=$3 work=$4 mode=${5:-compare}
mkdir -p "$work"
cd "$work"
run() {  # name pdg seed0
  printf '#include "validation/hmatrix_fd.fcl"\nservices.TFileService.fileName: "%s.root"\nphysics.producers.generator.PDG: [%s]\nphysics.producers.generator.Seed: %s\nphysics.producers.geantgen.Seed: %s\nphysics.producers.photrans.Seed: %s\nphysics.producers.daq.Seed: %s\n' \
    "$1" "$2" "$3" $(($3 + 1)) $(($3 + 2)) $(($3 + 3)) > "$1.fcl"
  "$art" -c "$1.fcl" -n "$events" > "$1.log" 2>&1 || { tail -20 "$1.log"; exit 1; }
}
run electrons 11 392001 & e=$!
run pi0 111 393001 & p=$!
status=0
wait $e || status=1
wait $p || status=1
[ $status = 0 ] || exit 1
if [ "$mode" = print ]; then
  "$reader" "electrons=electrons.root" "pi0=pi0.root"
else
  "$reader" --expect-first-higher "electrons=electrons.root" "pi0=pi0.root"
fi
