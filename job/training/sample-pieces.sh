# shellcheck shell=bash
# Sourced by the scripts that make simulated samples in seeded pieces and run art jobs over them
# (ReMId/scripts/make-muonid-files.sh, job/training/make-energy-files.sh, make-cosrej-files.sh,
# RecVarPID/scripts/train-rvp.sh, validate-rvp.sh, Calibration/scripts/make-pi0-bdt.sh,
# ShowerLID/training/make_lid_networks.sh). Needs
# $here (the source tree), $build and $work; messages begin with the caller's script name. A piece's seeds are
# b+1 ... b+4 for the generator (under the key $genkey, RandomSeed unless the caller sets it), the
# transport, photon and readout; the seed base b of each piece is the caller's (below), and the
# committed data files were made with exactly those seeds.
#
# samples NAME SEEDBASE EVENTS JOBS LINES KIND...: EVENTS of each KIND in JOBS pieces, in
#   $work/NAME_<kind>_<k>/. A piece's job file is the output of the caller's function `LINES KIND`
#   (its #include and settings) followed by the seeds of b = SEEDBASE + 1000 i + 10 k for kind i
#   (from 0, in the order given) and piece k.
# pieces NAME CONFIG EVENTS SEEDBASE [LINE...]: EVENTS of CONFIG in $jobs pieces, in
#   $work/NAME_<k>/; the job file is CONFIG's #include, the seeds of b = SEEDBASE + 10 k, the LINEs.
# Both run at most that many art jobs at once under nice, link the files named in the array
# `piece_links` into every piece's directory (files the jobs open by plain name), and fail naming
# the log of every failed piece.
piece_prefix=$(basename "$0" .sh)
piece_links=()
genkey=RandomSeed

# made_dir DIR: DIR, made with its parents, as an absolute path.
made_dir() { mkdir -p "$1" && (cd "$1" && pwd); }

# build_env DIR...: the build's run-time environment ($build/setup.sh, ONYX_BUILD_DIR), the
# configurations looked up in $here/DIR... first, then $here and the build's own path.
build_env() {
  local path="" d
  # shellcheck disable=SC1091
  source "$build/setup.sh"
  export ONYX_BUILD_DIR=$build
  for d in "$@"; do path+="$here/$d:"; done
  export FHICL_FILE_PATH="$path$here${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
}

# piece_seeds B: the four seed lines of seed base B.
piece_seeds() {
  echo "physics.producers.generator.$genkey: $(( $1 + 1 ))"
  echo "physics.producers.geantgen.Seed: $(( $1 + 2 ))"
  echo "physics.producers.photrans.Seed: $(( $1 + 3 ))"
  echo "physics.producers.daq.Seed: $(( $1 + 4 ))"
}

# run_pieces NAME JOBS EVENTS KINDS WRITER [ARG...]: for each word i of KINDS (one unnamed kind
# when empty), EVENTS in JOBS pieces, piece k in $work/NAME_<kind>_<k>/ ($work/NAME_<k>/
# unnamed) with the job file `WRITER i k ARG...` prints. Waits for all the shell's background jobs.
run_pieces() {
  local name=$1 jobs=$2 total=$3 writer=$5
  local -a kinds
  read -r -a kinds <<< "$4"
  shift 5
  [ ${#kinds[@]} -gt 0 ] || kinds=("")
  local dirs=() i k n dir f running=0 status=0
  for ((i = 0; i < ${#kinds[@]}; ++i)); do
    for ((k = 0; k < jobs; ++k)); do
      n=$(( total / jobs + (k < total % jobs ? 1 : 0) ))
      [ "$n" -gt 0 ] || continue
      dir="$work/$name${kinds[i]:+_${kinds[i]}}_$k"
      mkdir -p "$dir"
      "$writer" "$i" "$k" "$@" > "$dir/job.fcl" || return 1
      for f in "${piece_links[@]}"; do ln -sf "$f" "$dir/"; done
      if [ $running -ge "$jobs" ]; then wait -n || true; running=$(( running - 1 )); fi
      (cd "$dir" && rm -f job.log && nice art -c job.fcl -n "$n" > job.log 2>&1) &
      running=$(( running + 1 ))
      dirs+=("$dir")
    done
  done
  wait
  for dir in "${dirs[@]}"; do
    if ! grep -q "Art has completed and will exit with status 0" "$dir/job.log" 2>/dev/null; then
      status=1
      echo "$piece_prefix: $dir FAILED; the end of $dir/job.log:" >&2
      tail -n 15 "$dir/job.log" >&2
    fi
  done
  return $status
}

# (writers for run_pieces)
kind_job() {  # i k SEEDBASE LINES KIND...
  local i=$1 k=$2 base=$3 lines=$4; shift 4
  local -a kinds=("$@")
  "$lines" "${kinds[i]}" || return 1
  piece_seeds $(( base + 1000 * i + 10 * k ))
}
config_job() {  # i k CONFIG SEEDBASE LINE...
  local k=$2 cfg=$3 base=$4; shift 4
  echo "#include \"$cfg\""
  piece_seeds $(( base + 10 * k ))
  printf '%s\n' "$@"
}

samples() {
  local name=$1 base=$2 total=$3 jobs=$4 lines=$5 started
  shift 5
  started=$(date +%s)
  run_pieces "$name" "$jobs" "$total" "$*" kind_job "$base" "$lines" "$@" || return 1
  echo "$piece_prefix: $name: $total events of each kind ($*) in $jobs pieces each, $(( $(date +%s) - started )) s"
}

pieces() {
  local name=$1 cfg=$2 total=$3 base=$4 started
  shift 4
  started=$(date +%s)
  run_pieces "$name" "$jobs" "$total" "" config_job "$cfg" "$base" "$@" || return 1
  echo "$piece_prefix: $name: $total events in $jobs pieces, $(( $(date +%s) - started )) s"
}

# sample_files NAME FILE: FILE of every piece of NAME, as a FHiCL list.
sample_files() {
  local out="" f
  for f in "$work/$1"_*/"$2"; do out+="${out:+, }\"$f\""; done
  echo "[ $out ]"
}

# single NAME CONFIG [LINE...]: one art job of CONFIG and the LINEs over all events of its input,
# in $work/NAME/.
single() {
  local name=$1 cfg=$2 started
  shift 2
  started=$(date +%s)
  mkdir -p "$work/$name"
  { echo "#include \"$cfg\""; printf '%s\n' "$@"; } > "$work/$name/job.fcl"
  (cd "$work/$name" && nice art -c job.fcl > job.log 2>&1) ||
    { echo "$piece_prefix: $name FAILED; the end of $work/$name/job.log:" >&2; tail -n 25 "$work/$name/job.log" >&2; return 1; }
  echo "$piece_prefix: $name: $(( $(date +%s) - started )) s"
}
