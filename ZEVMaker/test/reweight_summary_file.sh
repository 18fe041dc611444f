#!/bin/sh
# summary_reweight on a summary producer's file: status 0 and exactly the expected record lines
# (run subrun evt subevt and one weight per engine; a weight pattern "W" matches any number).
#   reweight_summary_file.sh <summary_reweight> <file> <expected line>...
# With no expected line, every record line only has to be well formed and there must be one.
prog=$1; file=$2; shift 2
out=$("$prog" "$file" fReweightMaCCQE=1 fReweightMaCCRES=-1) || { echo "FAILED: summary_reweight $file: status $?"; exit 1; }
lines=$(printf '%s\n' "$out" | grep -E '^[0-9]+ [0-9]+ [0-9]+ [0-9]+ ')
num='[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?'
if [ $# -eq 0 ]; then
  [ -n "$lines" ] || { echo "FAILED: no record line"; exit 1; }
  bad=$(printf '%s\n' "$lines" | grep -Ev "^[0-9]+ [0-9]+ [0-9]+ [0-9]+ $num $num\$")
  [ -z "$bad" ] || { echo "FAILED: malformed record lines: $bad"; exit 1; }
else
  i=0
  for want in "$@"; do
    i=$((i + 1))
    got=$(printf '%s\n' "$lines" | sed -n "${i}p")
    pattern="^$(printf '%s' "$want" | sed "s/W/$num/g")\$"
    printf '%s\n' "$got" | grep -Eq -e "$pattern" || { echo "FAILED: record line $i \"$got\", expected \"$want\""; exit 1; }
  done
  [ "$(printf '%s\n' "$lines" | wc -l)" -eq "$#" ] || { echo "FAILED: record lines:"; printf '%s\n' "$lines"; exit 1; }
fi
echo "summary_reweight read $(printf '%s\n' "$lines" | wc -l) records of $file"
