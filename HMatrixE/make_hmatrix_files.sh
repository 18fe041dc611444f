#!/bin/bash
# Makes the project's six H-matrix files (docs/hmatrix.md): runs job/training/hmatrix_fd.fcl on
# single electrons in a work directory and leaves hmatrix_{long,trans,comb}[_means]_fd.txt in the
# output directory.
#   bash HMatrixE/make_hmatrix_files.sh [-n events] [-o output_dir] [-w work_dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
events=300 out="" work=""
while getopts "n:o:w:" opt; do
  case $opt in
    n) events=$OPTARG ;; o) out=$OPTARG ;; w) work=$OPTARG ;;
    *) echo "usage: $0 [-n events] [-o output_dir] [-w work_dir]" >&2; exit 2 ;;
  esac
done
out=${out:-$build/HMatrixE}
work=${work:-$out/hmatrix_work}
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job/training:$here/job:$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
cd "$work"
printf '#include "hmatrix_fd.fcl"\nphysics.analyzers.hmatrixmaker.OutputDir: "%s"\n' "$out" > hmatrix_fd_job.fcl
art -c hmatrix_fd_job.fcl -n "$events" > hmatrix_fd.log 2>&1 || { tail -20 hmatrix_fd.log >&2; exit 1; }
grep "H-matrix files written" hmatrix_fd.log
