#!/bin/sh
# Runs a job, then prints its two debug files line by line ("<file>| <line>") with their line
# counts; exits with the job's status.
"$@"; status=$?
for f in discretetrack_debug.txt viewmerger_debug.txt; do
  if [ -f "$f" ]; then
    echo "$f: $(wc -l < "$f") lines"
    sed "s/^/$f| /" "$f"
  else
    echo "$f: missing"
  fi
done
exit $status
