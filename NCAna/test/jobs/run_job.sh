#!/bin/bash
# Runs a study job in the current directory and keeps its output in <log>:
#   run_job.sh <log> <art> <art arguments...>
# The two classifier files are linked here from the build's weights/ directory first (jobs open
# them by plain name). Exits with art's status; prints the log's end on failure.
log=$1; shift
for f in BDT_12vars_20121102.xml BDT_15vars_20130408.xml; do ln -sf "$ONYX_BUILD_DIR/weights/$f" "$f"; done
"$@" > "$log" 2>&1
status=$?
if [ $status -ne 0 ]; then tail -40 "$log"; echo "FAILED: art exited with status $status"; fi
exit $status
