#!/bin/bash
# Runs a study job in the current directory and keeps its output in <log>:
#   run_job.sh <log> <art> <art arguments...>
# The two classifier files are linked here first (jobs open them by plain name) from
# $NC_WEIGHTS_DIR, by default the committed RecVarPID/data/. Exits with art's status; prints the
# log's end on failure.
log=$1; shift
weights=${NC_WEIGHTS_DIR:-$ONYX_SOURCE_DIR/RecVarPID/data}
for f in BDT_12vars_20121102.xml BDT_15vars_20130408.xml; do ln -sf "$weights/$f" "$f"; done
"$@" > "$log" 2>&1
status=$?
if [ $status -ne 0 ]; then tail -40 "$log"; echo "FAILED: art exited with status $status"; fi
exit $status
