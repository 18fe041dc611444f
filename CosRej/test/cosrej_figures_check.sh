#!/usr/bin/env bash
# The cosmic-rejection figures at reduced size: the check step of make-cosrej-files.sh on samples
# of its own seeds (-S), scored by the committed files, each named figure judged by target_check
# against its full-size value (docs/muon-neutrino.md): no regression beyond twice its error.
#   cosrej_figures_check.sh <source dir> <work dir> <beam events> <cosmic events> NAME=GOAL ...
set -euo pipefail
src=$1 work=$2 nbeam=$3 ncos=$4; shift 4
bash "$src/job/training/make-cosrej-files.sh" -s check -B "$nbeam" -K "$ncos" -j 2 -S 20000 \
  -W "$src/CosRej/data" -w "$work" > "$work/check.log" 2>&1 || { tail -n 20 "$work/check.log"; exit 1; }
grep "^cosrej figures:" "$work/figures.txt"
status=0
for goal in "$@"; do
  name=${goal%%=*}
  line=$(grep "^cosrej figure: $name " "$work/figures.txt") || { echo "no figure $name" >&2; exit 2; }
  read -r _ _ _ pass total <<< "$line"
  target_check "cosmic rejection: $name" --efficiency "$pass" "$total" ">=" "${goal#*=}" || status=1
done
exit $status
