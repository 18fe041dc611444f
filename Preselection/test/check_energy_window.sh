#!/bin/bash
# nue_selection_report --energy-window on the validation samples run with the far table: the
# table's own window (0-8 GeV) applied again to the tree's calE gives the same flow (calE is the
# figure the preselection cuts on), a narrower window keeps no more slices, and a window whose low
# edge is not below its high edge is refused.
#   check_energy_window.sh REPORT FILE...
report=$1
shift
plain=$("$report" "$@" | grep -v "^preselected:") || exit 1
again=$("$report" --energy-window 0 8 "$@" | grep -v "^preselected:") || exit 1
[ "$plain" = "$again" ] || { echo "the table's window on calE changes the flow:"; diff <(echo "$plain") <(echo "$again"); exit 1; }
kept() { "$report" "$@" | awk '/^nue CC \(fiducial\)/ { print $5 }'; }
wide=$(kept --energy-window 0 8 "$@") narrow=$(kept --energy-window 1 3 "$@")
[ "$narrow" -le "$wide" ] || { echo "1-3 GeV keeps $narrow signal slices, 0-8 GeV $wide"; exit 1; }
"$report" --energy-window 3 3 "$@" > /dev/null 2>&1
[ $? = 2 ] || { echo "--energy-window 3 3 was not refused"; exit 1; }
echo "energy window: table window reproduced, 0-8 GeV keeps $wide signal slices, 1-3 GeV $narrow"
