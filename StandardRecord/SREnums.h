// The records' own codes: detector, view and interaction type. They carry the values of the
// system's detector identity (onyxdaq::cnv::DetId), the geometry's view type (geo::View_t) and
// the generator truth's interaction types (simb::int_type_); the record library includes none of
// those headers, so that it links nothing, and a test compares every value at compile time.
#pragma once

namespace zev {

/// Detector code of the header.
enum _det {
  kUNKNOWN = 0,
  kNEARDET = 1,
  kFARDET = 2,
  kROZI = 3,
  kNDSBTEST = 4,
  kTESTBEAM = 5,
  kNDetector = 6,  ///< a count, not a detector; kMOSSDAQ lies above it
  kMOSSDAQ = 7
};
typedef _det Det_t;

/// View of a reconstructed object: x planes only, y planes only, or both (three-dimensional).
enum _plane_proj { kX = 0, kY = 1, kXorY = 2 };
typedef _plane_proj View_t;

/// Interaction modes (0-3) and the detailed interaction types (from kNuanceOffset on). No field
/// has this type: SRNeutrino::mode and SRNeutrino::inttype are ints holding these codes.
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

}  // namespace zev
