#!/bin/bash
# Pass B of the constants loop: the job, the scale writer on its histogram file, the figures.
#   run_pass_b.sh ART WRITER EVENTS CHECK_SCRIPT
art=$1 writer=$2 events=$3 check=$4
if ! "$art" -c pass_b_job.fcl -n "$events" > job.txt 2>&1; then
  tail -30 job.txt
  exit 1
fi
grep "MEU = " job.txt
"$writer" pass_b_hist.root abs 14 abs_consts.csv > writer.txt || { cat writer.txt; exit 1; }
python3 "$check" job.txt writer.txt 2.0
