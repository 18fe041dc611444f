#!/bin/sh
# Runs a job and checks both its exit status and its output:
#   run_job_expect.sh <status> <extended regex or ""> <art> <art arguments...>
expected=$1; pattern=$2; shift 2
out=$("$@" 2>&1); status=$?
printf '%s\n' "$out"
if [ "$status" -ne "$expected" ]; then
  echo "FAILED: exit status $status, expected $expected"; exit 1
fi
if [ -n "$pattern" ] && ! printf '%s\n' "$out" | grep -Eq -e "$pattern"; then
  echo "FAILED: output does not match: $pattern"; exit 1
fi
exit 0
