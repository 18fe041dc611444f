#!/bin/sh
# The production of the shower builder's reference data on small samples, then a builder job
# that loads what it wrote (dE/dx library with "RecoPID", the trained networks with "RecoANN"), on
# the far (fd, the default) or the near detector (nd).
#   reference_production.sh <source dir> <library events> <training events> [fd|nd]
set -e
src=$1 det=${4:-fd}
rm -rf production
bash "$src/job/training/make_shower_reference.sh" -d "$det" -n "$2" -a "$3" -m 2 -j 4 -o production -w production/work
for f in e10kdedxhist_fd_nue_cc g10kdedxhist_fd_nue_cc mu10kdedxhist_fd_nue_cc pi010kdedxhist_fd_nue_cc \
         e10kdedxhist_fd_nue_ccqe e10kdedxhist_fd_nue_ccres e10kdedxhist_fd_nue_ccdis e10kdedxhist_fd_nue_cccoh; do
  test -s "production/$f.root" || { echo "missing production/$f.root"; exit 1; }
done
test "$(grep -c 'test ROC area' production/work/train.log)" -eq 5 || { echo "not five networks trained"; exit 1; }
# The training sample: electron-neutrino CC slices are signal, muon-neutrino slices background.
grep -q '^ShowerAnnSampleWriter: [1-9][0-9]* signal and 0 background' production/work/ann_nue.log &&
  grep -q '^ShowerAnnSampleWriter: 0 signal and [1-9][0-9]* background' production/work/ann_bkg.log ||
  { echo "training samples without their signal or background slices"; exit 1; }
dir=$(cd production && pwd)/
printf '%s\n' "#include \"shower_ann_sample_$det.fcl\"" "physics.producers.recoqwshower.LibraryPath: \"$dir\"" \
  'physics.producers.recoqwshower.RecoANN: 1' 'physics.analyzers.annsample.OutputFile: "load_check.root"' \
  'physics.producers.generator.RandomSeed: 330001' > load_check.fcl
FHICL_FILE_PATH="$src/job/training:$FHICL_FILE_PATH" art -c load_check.fcl -n 2 > load_check.log 2>&1 || { tail -n 30 load_check.log; exit 1; }
grep '^PID Dedx File ' load_check.log | sed "s|$dir||" > loaded.txt
cat loaded.txt
printf 'PID Dedx File %s is loaded.\n' e10kdedxhist_fd_nue_cc.root g10kdedxhist_fd_nue_cc.root \
  mu10kdedxhist_fd_nue_cc.root pi010kdedxhist_fd_nue_cc.root protondedxhist_fd.root neutrondedxhist_fd.root \
  pidedxhist_fd.root e10kdedxhist_fd_nue_ccqe.root e10kdedxhist_fd_nue_ccres.root e10kdedxhist_fd_nue_ccdis.root \
  e10kdedxhist_fd_nue_cccoh.root | diff - loaded.txt
echo "reference data produced and loaded"
