// Scattering and interaction types of the generator (numeric values of its 2.8 series).
#pragma once

namespace genie {

typedef enum EScatteringType {
  kScUnknown = -100,
  kScNull = 0,
  kScQuasiElastic = 1,
  kScSingleKaon = 2,
  kScDeepInelastic = 3,
  kScResonant = 4,
  kScCoherent = 5,
  kScDiffractive = 6,
  kScNuElectronElastic = 7,
  kScInverseMuDecay = 8,
  kScAMNuGamma = 9,
  kScMEC = 10,
  kScCoherentElas = 11,
  kScInverseBetaDecay = 12,
  kScGlashowResonance = 13,
  kScIMDAnnihilation = 14
} ScatteringType_t;

typedef enum EInteractionType {
  kIntUndefined = -100,
  kIntNull = 0,
  kIntEM = 1,
  kIntWeakCC = 2,
  kIntWeakNC = 3,
  kIntWeakMix = 4
} InteractionType_t;

/// Baryon resonances (kNoResonance -1, then P33(1232) = 0 ...).
typedef enum EResonance {
  kNoResonance = -1,
  kP33_1232 = 0,
  kS11_1535,
  kD13_1520,
  kS11_1650,
  kD13_1700,
  kD15_1675,
  kS31_1620,
  kD33_1700,
  kP11_1440,
  kP33_1600,
  kP13_1720,
  kF15_1680,
  kP31_1910,
  kP33_1920,
  kF35_1905,
  kF37_1950,
  kP11_1710,
  kF17_1970
} Resonance_t;

}  // namespace genie
