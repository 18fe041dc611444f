# shellcheck shell=bash
# Sourced by the scripts that make or point at the shower builder's dE/dx library
# (job/training/make_shower_reference.sh, ShowerLID/training/make_lid_networks.sh): its eleven
# files, each as "Hypothesis:file name without .root" in the builder's order (the shower
# identification's key is Hist<FD|ND|ROZI>Dedx<Hypothesis>). The names are the builder's on every
# detector (RecoQWShower/func/ShowerLibrary.cxx); only their directory differs.
shower_library_files=(
  Electron:e10kdedxhist_fd_nue_cc Photon:g10kdedxhist_fd_nue_cc Muon:mu10kdedxhist_fd_nue_cc
  Pi0:pi010kdedxhist_fd_nue_cc Proton:protondedxhist_fd Neutron:neutrondedxhist_fd Pion:pidedxhist_fd
  ElectronCCQE:e10kdedxhist_fd_nue_ccqe ElectronCCRES:e10kdedxhist_fd_nue_ccres
  ElectronCCDIS:e10kdedxhist_fd_nue_ccdis ElectronCCCOH:e10kdedxhist_fd_nue_cccoh
)
