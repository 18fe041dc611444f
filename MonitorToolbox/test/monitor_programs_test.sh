#!/usr/bin/env bash
# The two online-monitor programs against blocks made by the test tool: usage, bad handles,
# missing and short blocks, intact, damaged and swapped frames, and the probe's four requests
# (a damaged block refused).
# Usage: monitor_programs_test.sh CLEARER PROBE TOOL
set -u
clearer=$1 probe=$2 tool=$3
export ONYX_OM_PREFIX="ctest$$"
failures=0
check() {  # name, expected status, expected stdout, expected stderr, command...
  local name=$1 want_status=$2 want_out=$3 want_err=$4; shift 4
  local out err status
  out=$("$@" 2>/tmp/om_err_$$); status=$?; err=$(cat /tmp/om_err_$$)
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ] || ! [[ "$err" == $want_err ]]; then
    echo "FAIL $name: status $status (want $want_status)"; echo "  stdout: $out"; echo "  stderr: $err"
    failures=$((failures + 1))
  else echo "ok   $name"; fi
}
cleanup() { for h in ROZI IPCT SHRT; do "$tool" remove $h 2>/dev/null; done; rm -f /tmp/om_err_$$; }
trap cleanup EXIT

usage=$'Usage:\n%  monitor_mutex_clearer [handle]\nwhere [handle] is a 4-character shared memory block handle (ROZI, FD00, FD01, ...)'
check "no argument" 0 "$usage" "" "$clearer"
check "two arguments" 0 "$usage" "" "$clearer" ROZI FD00
check "-h" 0 "$usage" "" "$clearer" -h
check "--help" 0 "$usage" "" "$clearer" --help
check "dash handle" 1 "" "*handle \"-x\"*4 characters*" "$clearer" -x
check "five characters" 1 "" "*4 characters*" "$clearer" ABCDE
check "slash" 1 "" "*4 characters*" "$clearer" "AB/C"
check "no block" 1 "" "*no shared-memory block*" "$clearer" ROZI
"$tool" short SHRT
check "short block" 1 "" "*shorter than its frame*" "$clearer" SHRT

"$tool" serve ROZI
check "intact" 0 "" "" "$clearer" ROZI
"$tool" damage ROZI 1200380
check "histogram footer" 0 "" "Histogram footer corrupted!" "$clearer" ROZI
"$tool" serve ROZI && "$tool" swap ROZI
all=$'IPC header corrupted!\nIPC footer corrupted!\nProcessResources header corrupted!\nProcessResources footer corrupted!\nHistoList header corrupted!\nHistoList footer corrupted!\nHistogram header corrupted!\nHistogram footer corrupted!\nChangeWatchList header corrupted!\nChangeWatchList footer corrupted!\nWatchList header corrupted!\nWatchList footer corrupted!'
check "all swapped" 0 "" "$all" "$clearer" ROZI
# A lock left taken by a process that ended is free again after the reset.
"$tool" serve ROZI && "$tool" lock ROZI
check "held lock" 0 "" "" "$clearer" ROZI

"$tool" serve IPCT
check "probe, nothing published" 0 $'TH1F is NULL\nTH1F is NULL\nTH2F is NULL\nTH2F is NULL' "" "$probe"
"$tool" serve IPCT histo1ds histo1db histo2ds
three=$'GOT TH1F histo1ds : 3\n0: 1\n1: 2\n2: 3\nGOT TH1F histo1db : 5\n0: 10\n1: 20\n2: 30\n3: 40\n4: 50\nGOT TH2F histo2ds : 2\n0,0: 0 0,1: 1 0,2: 2 \n1,0: 10 1,1: 11 1,2: 12 '
check "probe, three published" 0 "$three"$'\nTH2F is NULL' "" "$probe"
"$tool" serve IPCT histo1ds histo1db histo2ds hsito2db
check "probe, the misspelt one too" 0 "$three"$'\nGOT TH2F hsito2db : 1\n0,0: 0 0,1: 1 ' "" "$probe"
# The used-float count and the first entry's offset damaged: refused naming the block, not read.
"$tool" serve IPCT histo1ds histo1db && "$tool" damage IPCT 200064 153
check "probe, damaged block" 1 "" "*onyx_om_${ONYX_OM_PREFIX}IPCT is damaged at offset 0x200064*" "$probe"
check "probe, no block" 0 $'TH1F is NULL\nTH1F is NULL\nTH2F is NULL\nTH2F is NULL' "" env ONYX_OM_PREFIX=none "$probe"

[ "$failures" = 0 ] && echo "monitor programs: all cases pass" || { echo "$failures case(s) failed"; exit 1; }
