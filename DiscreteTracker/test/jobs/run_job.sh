#!/bin/sh
# Runs a job, then prints its two debug files between markers; exits with the job's status.
"$@"; status=$?
for f in discretetrack_debug.txt viewmerger_debug.txt; do
  echo "--- $f"; [ -f "$f" ] && cat "$f"; echo "--- end"
done
exit $status
