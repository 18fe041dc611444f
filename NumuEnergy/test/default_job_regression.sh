#!/bin/sh
# The default job (one spill) books the committed uncontained-energy regression, not a file of
# the build tree: its log names the file.
#   default_job_regression.sh <art> <source dir> <build dir> [<job file>, default job/main.fcl]
art=$1 src=$2 build=$3 job=${4:-$2/job/main.fcl}
"$art" -c "$job" -n 1 > job.txt 2>&1 || { tail -n 20 job.txt; exit 1; }
grep -F "uncontained-energy regression from $src/NumuEnergy/data/UC_Eres_BDTG.weights.xml" job.txt || exit 1
if grep -F "uncontained-energy regression from $build" job.txt; then exit 1; fi
echo "default job: committed regression loaded"
