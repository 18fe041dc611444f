#!/bin/sh
# Runs a job and checks its exit status and its output:
#   run_expect.sh <status> <expectation file> <art> <art arguments...>
# Each line of the expectation file must appear in the output as it stands ("!text": must not
# appear); blank lines and lines starting with '#' are ignored.
expected=$1; lines=$2; shift 2
out=$("$@" 2>&1); status=$?
printf '%s\n' "$out"
failed=0
if [ "$status" -ne "$expected" ]; then
  echo "FAILED: exit status $status, expected $expected"; failed=1
fi
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    ''|'#'*) continue ;;
    '!'*) if printf '%s\n' "$out" | grep -Fq -e "${line#!}"; then echo "FAILED: output holds: ${line#!}"; failed=1; fi ;;
    *) if ! printf '%s\n' "$out" | grep -Fq -e "$line"; then echo "FAILED: output lacks: $line"; failed=1; fi ;;
  esac
done < "$lines"
exit $failed
