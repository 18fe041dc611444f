#!/bin/bash
# The default job calibrates its simulated hits with the fitted far-detector files of the source
# tree: its log names them, and no simulation constants file of the build tree.
#   check_fitted_job.sh ART MAIN_FCL SOURCE_DIR BUILD_DIR
art=$1 fcl=$2 src=$3 build=$4
if ! "$art" -c "$fcl" -n 1 > job.txt 2>&1; then
  tail -20 job.txt
  exit 1
fi
status=0
for f in "Loading attenuation cache from $src/Calibrator/constants/FarDet/atten_consts_mc.csv" \
         "from $src/Calibrator/constants/FarDet/abs_consts_mc.csv"; do
  grep -F "$f" job.txt || { echo "the job's log lacks: $f"; status=1; }
done
if grep -E "Loading.* from $build/Calibrator/constants/.*_mc\.csv" job.txt; then
  echo "the job loaded simulation constants of the build tree"
  status=1
fi
exit $status
