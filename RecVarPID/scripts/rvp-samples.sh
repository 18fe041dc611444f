# Sourced by train-rvp.sh and validate-rvp.sh: the identifier's samples, one interaction per
# far-detector spill through the road up to the identifier (job/training/rvp_sample_fd.fcl), of
# three kinds:
#   nue    electron-neutrino CC (the muon-neutrino flux arriving as electron neutrinos)
#   numu   muon-neutrino CC (nominal flux)
#   nc     neutral current (nominal flux, every flavour)
# rvp_samples NAME SEEDBASE EVENTS JOBS WEIGHTS_DIR: the three kinds in pieces as
# job/training/sample-pieces.sh makes them (seed bases SEEDBASE, +1000, +2000), tree file
# rvp_sample.root in each piece, the identifier booking the classifier files of WEIGHTS_DIR.
# shellcheck source=../../job/training/sample-pieces.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../job/training/sample-pieces.sh"
rvp_weights=""
rvp_lines() {  # kind
  case $1 in
    nue) echo '#include "training/rvp_sample_signal_fd.fcl"' ;;
    numu) echo '#include "training/rvp_sample_fd.fcl"'
          echo 'physics.producers.generator.GenFlavors: [14, -14]'
          echo 'physics.producers.generator.ProcessSelection: "CC"' ;;
    nc) echo '#include "training/rvp_sample_fd.fcl"'
        echo 'physics.producers.generator.ProcessSelection: "NC"' ;;
    *) echo "rvp samples: unknown kind $1" >&2; return 1 ;;
  esac
  echo 'services.TFileService.fileName: "rvp_sample.root"'
  echo "physics.producers.rvp.WeightsDir: \"$rvp_weights/\""
}
rvp_samples() {
  rvp_weights=$5
  samples "$1" "$2" "$3" "$4" rvp_lines nue numu nc
}
