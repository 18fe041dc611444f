#!/bin/sh
# The default job (one spill) books the committed cosmic-rejection classifiers, not files of the
# build tree of the same names: its log names the directory.
#   default_job_files.sh <art> <source dir> <build dir> [<job file>, default job/main.fcl]
art=$1 src=$2 build=$3 job=${4:-$2/job/main.fcl}
"$art" -c "$job" -n 1 > job.txt 2>&1 || { tail -n 20 job.txt; exit 1; }
grep -F "cosmic-rejection classifiers from $src/CosRej/data/CC_BDTA.weights.xml" job.txt || exit 1
if grep -F "cosmic-rejection classifiers from $build" job.txt; then exit 1; fi
echo "default job: committed cosmic-rejection classifiers loaded"
