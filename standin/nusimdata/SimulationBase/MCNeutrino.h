// The neutrino interaction of a generator record: the incoming neutrino and outgoing lepton, the
// current, mode and detailed interaction type, the target and struck constituents, and the
// kinematics (W, x, y, Q² in GeV units).
#pragma once

#include <iosfwd>

#include "nusimdata/SimulationBase/MCParticle.h"

namespace simb {

enum curr_type_ { kCC = 0, kNC = 1 };

/// Interaction modes (0-3) and the detailed interaction types (from kNuanceOffset on).
enum int_type_ {
  kQE = 0,
  kRes = 1,
  kDIS = 2,
  kCoh = 3,
  kNuanceOffset = 1000,
  kCCQE = kNuanceOffset + 1,
  kNCQE = kNuanceOffset + 2,
  kResCCNuProtonPiPlus = kNuanceOffset + 3,
  kResCCNuNeutronPi0 = kNuanceOffset + 4,
  kResCCNuNeutronPiPlus = kNuanceOffset + 5,
  kResNCNuProtonPi0 = kNuanceOffset + 6,
  kResNCNuProtonPiPlus = kNuanceOffset + 7,
  kResNCNuNeutronPi0 = kNuanceOffset + 8,
  kResNCNuNeutronPiMinus = kNuanceOffset + 9,
  kResCCNuBarNeutronPiMinus = kNuanceOffset + 10,
  kResCCNuBarProtonPi0 = kNuanceOffset + 11,
  kResCCNuBarProtonPiMinus = kNuanceOffset + 12,
  kResNCNuBarProtonPi0 = kNuanceOffset + 13,
  kResNCNuBarProtonPiPlus = kNuanceOffset + 14,
  kResNCNuBarNeutronPi0 = kNuanceOffset + 15,
  kResNCNuBarNeutronPiMinus = kNuanceOffset + 16,
  kResCCNuDeltaPlusPiPlus = kNuanceOffset + 17,
  kResCCNuDelta2PlusPiMinus = kNuanceOffset + 21,
  kResCCNuBarDelta0PiMinus = kNuanceOffset + 28,
  kResCCNuBarDeltaMinusPiPlus = kNuanceOffset + 32,
  kResCCNuProtonRhoPlus = kNuanceOffset + 39,
  kResCCNuNeutronRhoPlus = kNuanceOffset + 41,
  kResCCNuBarNeutronRhoMinus = kNuanceOffset + 46,
  kResCCNuBarNeutronRho0 = kNuanceOffset + 48,
  kResCCNuSigmaPlusKaonPlus = kNuanceOffset + 53,
  kResCCNuSigmaPlusKaon0 = kNuanceOffset + 55,
  kResCCNuBarSigmaMinusKaon0 = kNuanceOffset + 60,
  kResCCNuBarSigma0Kaon0 = kNuanceOffset + 62,
  kResCCNuProtonEta = kNuanceOffset + 67,
  kResCCNuBarNeutronEta = kNuanceOffset + 70,
  kResCCNuKaonPlusLambda0 = kNuanceOffset + 73,
  kResCCNuBarKaon0Lambda0 = kNuanceOffset + 76,
  kResCCNuProtonPiPlusPiMinus = kNuanceOffset + 79,
  kResCCNuProtonPi0Pi0 = kNuanceOffset + 80,
  kResCCNuBarNeutronPiPlusPiMinus = kNuanceOffset + 85,
  kResCCNuBarNeutronPi0Pi0 = kNuanceOffset + 86,
  kResCCNuBarProtonPi0Pi0 = kNuanceOffset + 90,
  kCCDIS = kNuanceOffset + 91,
  kNCDIS = kNuanceOffset + 92,
  kUnUsed1 = kNuanceOffset + 93,
  kUnUsed2 = kNuanceOffset + 94,
  kCCQEHyperon = kNuanceOffset + 95,
  kNCCOH = kNuanceOffset + 96,
  kCCCOH = kNuanceOffset + 97,
  kNuElectronElastic = kNuanceOffset + 98,
  kInverseMuDecay = kNuanceOffset + 99
};

class MCNeutrino {
public:
  MCNeutrino() = default;
  /// `target` is the nucleus code 100ZZZAAA0, `nucleon` and `quark` the struck constituents' PDG codes.
  MCNeutrino(const MCParticle& nu, const MCParticle& lep, int CCNC, int mode, int interactionType, int target,
             int nucleon, int quark, double w, double x, double y, double qsqr);

  const MCParticle& Nu() const { return fNu; }
  const MCParticle& Lepton() const { return fLepton; }
  int CCNC() const { return fCCNC; }
  int Mode() const { return fMode; }
  int InteractionType() const { return fInteractionType; }
  int Target() const { return fTarget; }
  int HitNuc() const { return fHitNuc; }
  int HitQuark() const { return fHitQuark; }
  double W() const { return fW; }
  double X() const { return fX; }
  double Y() const { return fY; }
  double QSqr() const { return fQSqr; }
  /// Lepton momentum transverse to the neutrino direction (GeV); 0 when either has no momentum point.
  double Pt() const;
  /// Angle between neutrino and lepton (radians); 0 when either has no momentum point.
  double Theta() const;

  MCParticle fNu;
  MCParticle fLepton;
  int fMode = -1;
  int fInteractionType = -1;
  int fCCNC = -1;
  int fTarget = -1;
  int fHitNuc = -1;
  int fHitQuark = -1;
  double fW = -1;
  double fX = -1;
  double fY = -1;
  double fQSqr = -1;
};

/// Several lines: the neutrino, the lepton, then current, mode, type, target and kinematics.
std::ostream& operator<<(std::ostream& o, const MCNeutrino& n);

}  // namespace simb
