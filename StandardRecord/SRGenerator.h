// zev::SRGenerator: the neutrino generator's own description of one interaction.
#pragma once

#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRGenParticle.h"
#include "TLorentzVector.h"

namespace zev {

class SRGenerator {
 public:
  int fGint = 0;  ///< interaction code of the generator
  int fGscatter = 0;  ///< scattering code of the generator
  double fweight = kSignalingNaN;  ///< event weight
  double fprobability = kSignalingNaN;  ///< interaction probability
  double fXsec = kSignalingNaN;  ///< cross section
  double fDiffXsec = kSignalingNaN;  ///< differential cross section
  int fNumPiPlus = 0;  ///< number of positive pions
  int fNumPiMinus = 0;  ///< number of negative pions
  int fNumPi0 = 0;  ///< number of neutral pions
  int fNumProton = 0;  ///< number of protons
  int fNumNeutron = 0;  ///< number of neutrons
  bool fIsCharm = false;  ///< charm production
  int fResNum = 0;  ///< resonance code
  double fgQ2 = kSignalingNaN;  ///< Q squared
  double fgq2 = kSignalingNaN;  ///< q squared
  double fgW = kSignalingNaN;  ///< hadronic invariant mass W
  double fgT = kSignalingNaN;  ///< t
  double fgX = kSignalingNaN;  ///< Bjorken x
  double fgY = kSignalingNaN;  ///< inelasticity y
  TLorentzVector fFShadSystP4;  ///< four-momentum of the final-state hadronic system
  bool fIsSeaQuark = false;  ///< the struck quark is a sea quark
  int ftgtZ = 0;  ///< atomic number of the target
  int ftgtA = 0;  ///< mass number of the target
  int ftgtPDG = 0;  ///< particle code of the target
  TLorentzVector fHitNucP4;  ///< four-momentum of the struck nucleon
  int fProbePDG = 0;  ///< particle code of the probe
  TLorentzVector fProbeP4;  ///< four-momentum of the probe
  TLorentzVector fVertex;  ///< interaction vertex and time
  std::vector<SRGenParticle> fParticleList;  ///< the generator's particles of the interaction, in generator order
  int fFSLeptonIndx = 0;  ///< index in fParticleList of the final-state lepton
  int fProbeIndx = 0;  ///< index in fParticleList of the probe
  int fHitNucleon = 0;  ///< code of the struck nucleon
  int fHitQuark = 0;  ///< code of the struck quark
  double fVisEfraction = 1;  ///< fraction of the interaction's visible energy
  double visEinslc = 0;  ///< energy the interaction deposited in this slice, GeV
};

}  // namespace zev
