#!/bin/bash
# The identification study's job cases on a few single electrons, with identity H-matrices and
# zero means written here (they shadow the committed files on FW_SEARCH_PATH): the report and the
# trees; each missing file and a short matrix file ending the job with "UnresolvedMatrix"; the
# "fuzzykvertex" label read from instance "Tracks3D" (which no module puts); JSROOT reading the
# trees and histograms.
#   hmatrix_study_cases.sh <art> <hmatrix_pass_fractions> <work_dir> <jsroot verify.mjs> <expect.json>
set -euo pipefail
art=$1 reader=$2 work=$3 verify=$4 expect=$5
mkdir -p "$work/fixtures/HMatrixE/data"
cd "$work"
identity() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) { for (j = 0; j < n; ++j) printf "%d ", (i == j); print "" } }'; }
zeros() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) printf "0 "; print "" }'; }
identity 21 > fixtures/HMatrixE/data/hmatrix_long_fd.txt
identity 42 > fixtures/HMatrixE/data/hmatrix_trans_fd.txt
identity 55 > fixtures/HMatrixE/data/hmatrix_comb_fd.txt
zeros 21 > fixtures/HMatrixE/data/hmatrix_long_means_fd.txt
zeros 42 > fixtures/HMatrixE/data/hmatrix_trans_means_fd.txt
zeros 55 > fixtures/HMatrixE/data/hmatrix_comb_means_fd.txt
echo "1 0 0 1" > fixtures/HMatrixE/short.txt
export FW_SEARCH_PATH="$work/fixtures${FW_SEARCH_PATH:+:$FW_SEARCH_PATH}"
failures=0
check() {  # name expected-status pattern config-lines...
  local name=$1 want=$2 pattern=$3; shift 3
  { echo '#include "validation/hmatrix_fd.fcl"'; echo "services.TFileService.fileName: \"$name.root\""; printf '%s\n' "$@"; } > "$name.fcl"
  set +e
  "$art" -c "$name.fcl" -n 3 > "$name.log" 2>&1
  local got=$?
  set -e
  if [ "$got" != "$want" ] || ! grep -q -- "$pattern" "$name.log"; then
    echo "FAIL $name: status $got (expected $want), pattern \"$pattern\""; tail -5 "$name.log"; failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}
check identity 0 "at the very end of the job: events"
"$reader" "electrons=identity.root" | tee identity.fractions
grep -q "electrons: [1-3] entries" identity.fractions || { echo "FAIL: entries expected"; failures=$((failures + 1)); }
check fuzzy 0 "Analyzer : tracking algorithm used : fuzzykvertex" 'physics.analyzers.hmatrixuser.TrackLabel: "fuzzykvertex"'
"$reader" "fuzzy=fuzzy.root" | grep -q "fuzzy: 0 entries" || { echo "FAIL: no tracks under Tracks3D: no entries"; failures=$((failures + 1)); }
for case in "LongHM:Can not open Long HMatrix file !" "TransHM:Can not open Trans HMatrix file !" \
            "CombHM:Can not open Combined HMatrix file !" "LongMeans:Can not open Long HMatrix Means file !" \
            "TransMeans:Can not open Trans HMatrix Means file !" "CombMeans:Can not open Comb HMatrix Means file !"; do
  key=${case%%:*} message=${case#*:}
  check "missing_$key" 65 "$message" "physics.analyzers.hmatrixuser.$key: \"HMatrixE/no_such_file.txt\""
done
check short_matrix 65 "short.txt holds 4 readable numbers where 441 are needed" \
  'physics.analyzers.hmatrixuser.LongHM: "HMatrixE/short.txt"'
grep -q "UnresolvedMatrix" missing_LongHM.log || { echo "FAIL: category"; failures=$((failures + 1)); }
node "$verify" identity.root "$expect" || failures=$((failures + 1))
[ "$failures" = 0 ] && echo "hmatrix study cases passed"
