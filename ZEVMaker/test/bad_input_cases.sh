#!/usr/bin/env bash
# The summary producer's fixture job on bad input: each case must end art with the expected
# status and a log line naming what is at fault.
# Usage: bad_input_cases.sh <art> <fixture job .fcl> <work dir> [<data job .fcl> <its event list>]
set -euo pipefail
art=$1 job=$2 work=$3 datajob=${4:-} eventlist=${5:-}
mkdir -p "$work"
cd "$work"
failed=0
# case | expected status (0 or "fail") | override | text the log must hold | events
while IFS='|' read -r name want override expected events; do
  printf '#include "%s"\n%s\n' "$job" "$override" > "bad_$name.fcl"
  status=0
  "$art" -c "bad_$name.fcl" -n "${events:-1}" > "bad_$name.log" 2>&1 || status=$?
  if [ "$want" = 0 ] && [ "$status" != 0 ]; then
    echo "case $name: art exited $status, expected 0"; tail -n 15 "bad_$name.log"; failed=1
  elif [ "$want" != 0 ] && [ "$status" = 0 ]; then
    echo "case $name: art exited 0"; failed=1
  elif ! grep -qF -- "$expected" "bad_$name.log"; then
    echo "case $name: status $status but no \"$expected\" in the log:"; tail -n 15 "bad_$name.log"; failed=1
  fi
done <<'CASES'
mistyped|fail|physics.producers.zev.GeneratorInfo: "often"|GeneratorInfo
slices|fail|physics.producers.zev.ClusterInput: "noslices"|Slices not found in ZEVMaker
twice|fail|services.MetadataService.Entries: [["a", "1"], ["a", "2"]]|key "a" is given twice
unwritable|fail|physics.producers.zev.ZEVFilename: "no-such-dir/x.root"|cannot create the analysis file no-such-dir/x.root
noname|fail|physics.producers.zev.ZEVFilename: ""|ZEVFilename is empty and no input file was opened
noevents|0|physics.producers.zev.ZEVFilename: ""|no analysis file was opened|0
CASES
# An output named like the job's input file: refused before the input is touched.
if [ -n "$datajob" ]; then
  cp "$eventlist" data_events.txt
  cp data_events.txt data_events.copy
  printf '#include "%s"\nphysics.producers.zev.ZEVFilename: "data_events.txt"\n' "$datajob" > bad_input_name.fcl
  status=0
  "$art" -c bad_input_name.fcl > bad_input_name.log 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    echo "case input_name: art exited 0"; failed=1
  elif ! grep -qF "would replace the input file data_events.txt" bad_input_name.log; then
    echo "case input_name: no refusal naming the input:"; tail -n 15 bad_input_name.log; failed=1
  elif ! cmp -s data_events.txt data_events.copy; then
    echo "case input_name: the input file was changed"; failed=1
  fi
fi
# An input file whose base name has no dot: no derived output name, the job stops naming it.
if [ -n "$datajob" ]; then
  cp "$eventlist" dataevents
  printf '#include "%s"\nsource.fileNames: ["dataevents"]\nphysics.producers.zev.ZEVFilename: ""\n' "$datajob" > bad_nodot.fcl
  status=0
  "$art" -c bad_nodot.fcl > bad_nodot.log 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    echo "case nodot: art exited 0"; failed=1
  elif ! grep -qF "dotpos != std::string::npos" bad_nodot.log || ! grep -qF "dataevents" bad_nodot.log; then
    echo "case nodot: no error naming the input:"; tail -n 15 bad_nodot.log; failed=1
  fi
fi
[ "$failed" = 0 ] && echo "bad-input cases passed"
exit "$failed"
