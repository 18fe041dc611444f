// The neutrino generator's own record of an interaction: its process codes, final-state counts,
// target, weights and cross sections, kinematics and the four-vectors of the hadronic system,
// struck nucleon, probe and vertex. Kinematic values never set stay kUndefinedValue (negative).
#pragma once

#include "TLorentzVector.h"

namespace simb {

class GTruth {
public:
  static constexpr double kUndefinedValue = -99999;

  GTruth() = default;

  int fGint = -1;      ///< interaction code
  int fGscatter = -1;  ///< scattering code
  int fNumPiPlus = -1;
  int fNumPiMinus = -1;
  int fNumPi0 = -1;
  int fNumProton = -1;
  int fNumNeutron = -1;
  int fResNum = -1;  ///< resonance number
  int ftgtZ = 0;
  int ftgtA = 0;
  int ftgtPDG = 0;
  int fProbePDG = 0;
  double fweight = 0;       ///< event weight
  double fprobability = 0;  ///< interaction probability
  double fXsec = 0;         ///< cross section (1e-38 cm²)
  double fDiffXsec = 0;     ///< differential cross section
  double fgQ2 = kUndefinedValue;
  double fgq2 = kUndefinedValue;
  double fgW = kUndefinedValue;
  double fgT = kUndefinedValue;
  double fgX = kUndefinedValue;
  double fgY = kUndefinedValue;
  bool fIsCharm = false;
  bool fIsSeaQuark = false;
  TLorentzVector fFShadSystP4;
  TLorentzVector fHitNucP4;
  TLorentzVector fProbeP4;
  TLorentzVector fVertex;
};

}  // namespace simb
