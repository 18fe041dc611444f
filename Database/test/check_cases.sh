#!/bin/bash
# Runs a table of program cases and compares exit status, standard output and standard error.
#   check_cases.sh CASEFILE
# CASEFILE is sourced by bash; it calls `case_ NAME STATUS EXPECTED_STDOUT STDERR_REGEX -- COMMAND...`
# for each case (STDOUT compared exactly, "*" = not compared; STDERR_REGEX a POSIX extended regex over the
# whole text, "" = not checked). Every failing case is reported; the status is the number of failures.
failures=0
case_() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  local got_out got_err got_status
  got_out=$("$@" 2>/tmp/check_cases.$$.err)
  got_status=$?
  got_err=$(cat /tmp/check_cases.$$.err)
  rm -f /tmp/check_cases.$$.err
  local ok=1
  [ "$got_status" = "$status" ] || { echo "[$name] status $got_status, expected $status"; ok=0; }
  if [ "$out" != "*" ] && [ "$got_out" != "$out" ]; then
    echo "[$name] stdout differs:"; diff <(printf '%s\n' "$out") <(printf '%s\n' "$got_out"); ok=0
  fi
  if [ -n "$err" ] && ! [[ $got_err =~ $err ]]; then
    echo "[$name] stderr does not match /$err/:"; printf '%s\n' "$got_err"; ok=0
  fi
  [ $ok = 1 ] && echo "[$name] ok" || failures=$((failures + 1))
}
source "$1"
exit $failures
