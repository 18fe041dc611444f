#!/usr/bin/env bash
# Fits the calibration constants of the simulated far and near detectors with the constants
# loop of docs/calibration-response.md, once, outside CI, and writes them where the calibrator
# finds them (Calibrator/constants/<detector>/ of the source tree):
#   pass A  through-going cosmic muons -> PEResponse (with the hits' true deposits) ->
#           atten_fit mc --pool --truth: atten_{consts,points}_mc.csv
#   pass B  stopping muons, pass A's curves -> MuonDEdx -> AbsCalib -> abs_scale_writer: abs_consts_mc.csv
#   pass C  an independent sample of both kinds with the written files at the standard
#           configuration: the response (calibrated over true deposit) along the cells; the
#           deposit as the scale defines it (the through-going GeV/cm peak on the true one, their
#           summed calibrated over true deposit on that of the scale's window hits; the plain sum
#           printed); the stopping muons' GeV/cm peak against the true one.
# Each sample is made by one-event simulation jobs side by side (nice, at most JOBS at a time);
# seeds, subruns and sizes are set below, so a rerun makes the same files.
#
#   make-sim-constants.sh [-j JOBS] [-w WORK_DIR] [-s STAGES] [-d DETS] [-i]
#
# JOBS 6, WORK_DIR $ONYX_BUILD_DIR/sim_constants, STAGES "sim a b c" (any of them, in that
# order), DETS "fd nd"; -i copies the fitted files into the source tree after pass C passed and
# writes the closure figures docs/calibration-closure-<det>.svg.
# Passes B and C scale AbsCalib's MEU from its "AttenRefPEPerCm" 40 (the peak must span several
# of its 1 PECorr/cm bins) to the standard 5.5: PECorr is proportional to the reference, so the
# written MEU is the fitted one times 5.5 / 40 and the GeV of a hit does not depend on it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
jobs=6 work="" stages="sim a b c" dets="fd nd" install=0
while getopts "j:w:s:d:i" opt; do
  case $opt in
    j) jobs=$OPTARG ;; w) work=$OPTARG ;; s) stages=$OPTARG ;; d) dets=$OPTARG ;; i) install=1 ;;
    *) echo "usage: $0 [-j jobs] [-w work_dir] [-s stages] [-d dets] [-i]" >&2; exit 2 ;;
  esac
done
work=${work:-$build/sim_constants}
mkdir -p "$work"
work=$(cd "$work" && pwd)
# shellcheck disable=SC1091
source "$build/setup.sh"
export FHICL_FILE_PATH="$here/job:$here:$here/Calibration${FHICL_FILE_PATH:+:$FHICL_FILE_PATH}"
script_dir=$here/Calibration/scripts
ref_standard=5.5 ref_fit=40

# Sample sizes (one-event jobs) per detector: A through-going, B stopping, CT and CS the
# independent through-going and stopping samples of pass C. Sized from the per-event errors
# (docs/calibration-response.md, "Constants of the simulated detectors").
declare -A size=(
  [fd_A]=${SIZE_FD_A:-48} [fd_B]=${SIZE_FD_B:-24} [fd_CT]=${SIZE_FD_CT:-6} [fd_CS]=${SIZE_FD_CS:-32}
  [nd_A]=${SIZE_ND_A:-168} [nd_B]=${SIZE_ND_B:-120} [nd_CT]=${SIZE_ND_CT:-90} [nd_CS]=${SIZE_ND_CS:-60})
declare -A detnum=([fd]=1 [nd]=2) samplenum=([A]=1 [B]=2 [CT]=3 [CS]=4)
declare -A gdml=([fd]=fardet-2013 [nd]=neardet-2013) detname=([fd]=FarDet [nd]=NearDet) diblocks=([fd]=14 [nd]=4)
# Pooled fits in 20 bins along the cell (78 cm on the far detector, 19 cm on the near one): the
# largest statistical error of a bin's mean then stays within 1 % at these sample sizes. The near detector's catcher curves (about 1 % of its hits) are left out (fewer hits than
# "--min-hits"): its cells take their view's curve at the same distance to the readout.
declare -A fitopts=([fd]="--bins 20 --min-hits 1000" [nd]="--bins 20 --min-hits 20000")

has_stage() { [[ " $stages " == *" $1 "* ]]; }
say() { echo "make-sim-constants: $*"; }

# Generator settings of one sample: through-going muons of at least 2 GeV, stopping ones of
# 0.3-1.5 GeV (far) or 0.4-1.0 GeV (near, 3.8 m high). The far plane is the detector's top face
# at 20 times the surface flux (about 1,570 muons per 500 us event), the near one at 100 times
# (about 500 muons per event in its 16 m).
generator_of() {  # det sample
  local det=$1 sample=$2
  if [ "$det" = fd ]; then
    echo "physics.producers.generator: @local::cosmics_fd"
    echo "physics.producers.generator.Flux: 20"
    case $sample in
      A | CT) echo "physics.producers.generator.EMin: 2" ;;
      *) echo "physics.producers.generator.EMin: 0.3"; echo "physics.producers.generator.EMax: 1.5" ;;
    esac
  else
    echo "services.Geometry.GDML: \"Geometry/gdml/neardet-2013.gdml\""
    echo "physics.producers.generator: { module_type: CosmicsGen TimeWindow: 500000 Flux: 100 }"
    case $sample in
      A | CT) echo "physics.producers.generator.EMin: 2" ;;
      *) echo "physics.producers.generator.EMin: 0.4"; echo "physics.producers.generator.EMax: 1.0" ;;
    esac
  fi
}

part_file() { echo "$work/$1/sim/$2_$3.root"; }  # det sample n

# Simulation: one job file per part, run JOBS at a time; parts already written are kept.
if has_stage sim; then
  for det in $dets; do
    mkdir -p "$work/$det/sim"
    list="$work/$det/sim/jobs.txt"
    : > "$list"
    for sample in A B CT CS; do
      for n in $(seq 1 "${size[${det}_$sample]}"); do
        seed=$((55000000 + ${detnum[$det]} * 100000 + ${samplenum[$sample]} * 10000 + n))
        f="$work/$det/sim/${sample}_$n"
        [ -s "$f.root" ] && [ -f "$f.done" ] && continue
        {
          echo "#include \"Calibration/scripts/sim_constants_sim.fcl\""
          generator_of "$det" "$sample"
          echo "source.firstSubRun: $((${samplenum[$sample]} * 1000 + n))"
          echo "outputs.out.fileName: \"$f.root\""
          echo "physics.producers.generator.Seed: $seed"
          echo "physics.producers.geantgen.Seed: $((seed + 1000000))"
          echo "physics.producers.photrans.Seed: $((seed + 2000000))"
          echo "physics.producers.daq.Seed: $((seed + 3000000))"
        } > "$f.fcl"
        echo "$f" >> "$list"
      done
    done
    say "$det: $(wc -l < "$list") simulation jobs, $jobs at a time"
    start=$(date +%s)
    # shellcheck disable=SC2016
    xargs -P "$jobs" -I{} bash -c '/usr/bin/time -f "%U %S %e" -o {}.time nice -n ${ONYX_NICE:-10} art -c {}.fcl > {}.log 2>&1 && touch {}.done || echo "FAILED {} (see {}.log)"' < "$list"
    say "$det: simulation took $(($(date +%s) - start)) s"
  done
fi

part_done() { [ -f "$work/$1/sim/$2_$3.done" ]; }  # det sample n

files_of() {  # det sample... : quoted, comma-separated list of the parts' files that were made
  local det=$1 out="" s n
  shift
  for s in "$@"; do
    for n in $(seq 1 "${size[${det}_$s]}"); do
      part_done "$det" "$s" "$n" || { echo "make-sim-constants: $det $s part $n missing, left out" >&2; continue; }
      out+="${out:+, }\"$(part_file "$det" "$s" "$n")\""
    done
  done
  echo "$out"
}

geometry_line() { [ "$1" = nd ] && echo "services.Geometry.GDML: \"Geometry/gdml/neardet-2013.gdml\""; true; }

# Pass A: the response tree of each part (side by side), then one pooled fit per view.
if has_stage a; then
  for det in $dets; do
    d="$work/$det/pass_a"
    mkdir -p "$d"
    list="$d/jobs.txt"
    : > "$list"
    rm -f "$d"/tree_*.tmp
    trees=()  # the parts of this size only: trees of a larger earlier sample stay out of the fit
    for n in $(seq 1 "${size[${det}_A]}"); do
      part_done "$det" A "$n" || { say "$det A part $n missing, left out"; rm -f "$d/tree_$n.root"; continue; }
      trees+=("tree_$n.root")
      # A tree made from the part as it is now is kept.
      [ "$d/tree_$n.root" -nt "$work/$det/sim/A_$n.done" ] && grep -q "status 0" "$d/part_$n.log" 2>/dev/null && continue
      {
        echo "#include \"Calibration/test/loop_response/real_pass_a.fcl\""
        geometry_line "$det"
        echo "source.fileNames: [ \"$(part_file "$det" A "$n")\" ]"
        echo "services.TFileService.fileName: \"$d/tree_$n.root\""
        echo "physics.analyzers.pe.FillTruth: true"
      } > "$d/part_$n.fcl"
      echo "$d/part_$n" >> "$list"
    done
    start=$(date +%s)
    # shellcheck disable=SC2016
    xargs -P "$jobs" -I{} bash -c 'nice -n ${ONYX_NICE:-10} art -c {}.fcl > {}.log 2>&1 || echo "FAILED {} (see {}.log)"' < "$list"
    (cd "$d" && nice -n 10 atten_fit mc --gdml "$build/Geometry/gdml/${gdml[$det]}.gdml" --consts atten_consts_mc.csv \
       --points atten_points_mc.csv --pool --truth ${fitopts[$det]} "${trees[@]}" | tee fit.txt)
    say "$det: pass A took $(($(date +%s) - start)) s"
  done
fi

# Pass B: one job over the stopping parts on pass A's curves, the writer, the MEU at 5.5 PE/cm.
if has_stage b; then
  for det in $dets; do
    d="$work/$det/pass_b"
    a="$work/$det/pass_a"
    mkdir -p "$d"
    {
      echo "#include \"Calibration/test/loop_response/real_pass_b.fcl\""
      geometry_line "$det"
      echo "services.Calibrator.$det.AttenRefPEPerCm: $ref_fit"
      echo "source: { module_type: RootInput fileNames: [ $(files_of "$det" B) ] }"
      echo "services.Calibrator.MCTables.AttenConstsCSV: \"$a/atten_consts_mc.csv\""
      echo "services.Calibrator.MCTables.AttenPointsCSV: \"$a/atten_points_mc.csv\""
      # Any positive scale: MuonDEdx reads PECorr, which does not depend on it.
      echo "services.Calibrator.MCTables.AbsConstsCSV: \"Calibrator/constants/${gdml[$det]}/abs_consts.csv\""
    } > "$d/real_pass_b_job.fcl"
    start=$(date +%s)
    (cd "$d" && nice -n 10 bash "$here/Calibration/test/loop_response/run_pass_b.sh" "$(command -v art)" \
       "$(command -v abs_scale_writer)" all "$here/Calibration/test/loop_response/check_meu.py" real_pass_b - |
       tee check.txt)
    python3 "$script_dir/sim_constants_meu.py" "$d/abs_consts.csv" "$ref_fit" "$ref_standard" "${diblocks[$det]}" \
      "$d/abs_consts_mc.csv"
    say "$det: pass B took $(($(date +%s) - start)) s"
  done
fi

# Pass C: the written files through the standard configuration on the independent sample.
if has_stage c; then
  for det in $dets; do
    d="$work/$det/pass_c"
    a="$work/$det/pass_a"
    b="$work/$det/pass_b"
    mkdir -p "$d"
    {
      echo "#include \"Calibration/scripts/sim_constants_closure.fcl\""
      geometry_line "$det"
      echo "source: { module_type: RootInput fileNames: [ $(files_of "$det" CT CS) ] }"
      echo "services.Calibrator.MCTables.AttenConstsCSV: \"$a/atten_consts_mc.csv\""
      echo "services.Calibrator.MCTables.AttenPointsCSV: \"$a/atten_points_mc.csv\""
      echo "services.Calibrator.MCTables.AbsConstsCSV: \"$b/abs_consts_mc.csv\""
      echo "physics.analyzers.closure.Figures: \"$d/closure.txt\""
    } > "$d/closure_job.fcl"
    start=$(date +%s)
    status=0
    (cd "$d" && nice -n 10 art -c closure_job.fcl > job.txt 2>&1) || status=$?
    grep -E "ScaleFlatnessCheck|ConstantsClosure" "$d/job.txt" || true
    say "$det: pass C took $(($(date +%s) - start)) s, exit $status"
    [ "$status" = 0 ] || { tail -20 "$d/job.txt"; exit 1; }
    # Judged: the closure's lines and the stopping muons' peak; ScaleFlatnessCheck's PECorr/cm
    # flatness is printed only (it carries the hits' selection, sim_constants_closure.fcl).
    if grep -E "^(ConstantsClosure:.*|ScaleFlatnessCheck: GeV/cm peak.*)FAIL" "$d/job.txt" > /dev/null; then
      say "$det: pass C has figures out of bounds"
      [ "${ONYX_INSTALL_ANYWAY:-0}" = 1 ] || exit 1
    fi
    if [ "$install" = 1 ]; then
      dest="$here/Calibrator/constants/${detname[$det]}"
      mkdir -p "$dest"
      cp "$a/atten_consts_mc.csv" "$a/atten_points_mc.csv" "$b/abs_consts_mc.csv" "$dest/"
      python3 "$script_dir/sim_constants_figures.py" "$d/closure.txt" \
        "closure of the fitted constants, ${detname[$det]}, through-going muons" \
        "$here/docs/calibration-closure-$det.svg"
      say "$det: constants written to $dest, figure docs/calibration-closure-$det.svg"
    fi
  done
fi
