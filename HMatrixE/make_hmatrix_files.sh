#!/bin/bash
# Makes the project's six H-matrix files (docs/hmatrix.md): runs job/training/hmatrix_fd.fcl
# (single electrons of 1-3 GeV/c, seeds 520001-520004) in a work directory and leaves
# hmatrix_{long,trans,comb}[_means]_fd.txt in the output directory; with -u they are copied to
# HMatrixE/data/, the files the study reads.
#   bash HMatrixE/make_hmatrix_files.sh [-n events (4000)] [-o output_dir] [-w work_dir] [-u]
# output_dir $ONYX_BUILD_DIR/hmatrix_files, work_dir output_dir/work.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=4000 out="" work="" update=0
while getopts "n:o:w:u" opt; do
  case $opt in
    n) events=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;; u) update=1 ;;
    *) echo "usage: $0 [-n events] [-o output_dir] [-w work_dir] [-u]" >&2; exit 2 ;;
  esac
done
[[ $events =~ ^[1-9][0-9]*$ ]] || { echo "make_hmatrix_files: events must be a positive integer, not \"$events\"" >&2; exit 2; }
out=${out:-$build/hmatrix_files}
work=${work:-$out/work}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job/training:$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
cd "$work"
started=$(date +%s)
printf '#include "hmatrix_fd.fcl"\nphysics.analyzers.hmatrixmaker.OutputDir: "%s"\n' "$out" > hmatrix_fd_job.fcl
nice art -c hmatrix_fd_job.fcl -n "$events" > hmatrix_fd.log 2>&1 || { tail -20 hmatrix_fd.log >&2; exit 1; }
grep "H-matrix files written" hmatrix_fd.log
echo "make_hmatrix_files: $events events in $(( $(date +%s) - started )) s"
if [ $update = 1 ]; then
  mkdir -p "$here/HMatrixE/data"
  cp "$out"/hmatrix_{long,trans,comb}_fd.txt "$out"/hmatrix_{long,trans,comb}_means_fd.txt "$here/HMatrixE/data/"
  echo "make_hmatrix_files: HMatrixE/data/ updated"
fi
