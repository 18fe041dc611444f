# Sourced by the training and validation scripts that make simulated samples in pieces
# (RecVarPID/scripts/train-rvp.sh, validate-rvp.sh, Calibration/scripts/make-pi0-bdt.sh).
#
# samples NAME SEEDBASE EVENTS JOBS LINES KIND...: EVENTS of each KIND in JOBS pieces, at most JOBS
# art jobs at once under nice, in $work/NAME_<kind>_<k>/. The job file of a piece is the output
# of the caller's function `LINES KIND` (its #include and settings) followed by the seeds: kind i
# (from 0, in the order given) and piece k get b = SEEDBASE + 1000 i + 10 k and the generator,
# transport, photon and readout seeds b+1 ... b+4. Files named in the array `piece_links` are
# linked into every piece's directory (files the jobs open by plain name). Fails naming the log
# of every failed piece. Needs $work and art on PATH.
piece_links=()
samples() {
  local name=$1 base=$2 total=$3 jobs=$4 lines=$5
  shift 5
  local dirs=() k n dir status=0 started kind i=0 running=0 f s
  started=$(date +%s)
  for kind in "$@"; do
    for ((k = 0; k < jobs; ++k)); do
      n=$(( total / jobs + (k < total % jobs ? 1 : 0) ))
      [ "$n" -gt 0 ] || continue
      dir="$work/${name}_${kind}_$k"
      mkdir -p "$dir"
      s=$(( base + 1000 * i + 10 * k ))
      {
        "$lines" "$kind" || return 1
        echo "physics.producers.generator.RandomSeed: $(( s + 1 ))"
        echo "physics.producers.geantgen.Seed: $(( s + 2 ))"
        echo "physics.producers.photrans.Seed: $(( s + 3 ))"
        echo "physics.producers.daq.Seed: $(( s + 4 ))"
      } > "$dir/job.fcl"
      for f in "${piece_links[@]}"; do ln -sf "$f" "$dir/"; done
      if [ $running -ge "$jobs" ]; then wait -n || true; running=$(( running - 1 )); fi
      (cd "$dir" && rm -f job.log && nice art -c job.fcl -n "$n" > job.log 2>&1) &
      running=$(( running + 1 ))
      dirs+=("$dir")
    done
    i=$(( i + 1 ))
  done
  wait
  for dir in "${dirs[@]}"; do
    if ! grep -q "Art has completed and will exit with status 0" "$dir/job.log" 2>/dev/null; then
      status=1
      echo "samples: $dir FAILED; the end of its job.log:" >&2
      tail -n 15 "$dir/job.log" >&2
    fi
  done
  [ $status -eq 0 ] || return 1
  echo "samples: $name: $total events of each kind ($*) in $jobs pieces each, $(( $(date +%s) - started )) s"
}

# sample_files NAME FILE: FILE of every piece of NAME, as a FHiCL list.
sample_files() {
  local out="" f
  for f in "$work/$1"_*/"$2"; do out+="${out:+, }\"$f\""; done
  echo "[ $out ]"
}
