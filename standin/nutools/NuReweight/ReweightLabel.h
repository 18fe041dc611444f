// The reweighting knobs: model parameters of the neutrino generator that a weight calculator can
// shift, in units of their standard deviation. Values are stored in weight tables by position.
#pragma once

namespace rwgt {

enum EReweightLabel {
  kReweightNull = 0,
  fReweightMaNCEL,
  fReweightEtaNCEL,
  fReweightNormCCQE,
  fReweightNormCCQEenu,
  fReweightMaCCQEshape,
  fReweightMaCCQE,
  fReweightVecCCQEshape,
  fReweightNormCCRES,
  fReweightMaCCRESshape,
  fReweightMvCCRESshape,
  fReweightMaCCRES,
  fReweightMvCCRES,
  fReweightNormNCRES,
  fReweightMaNCRESshape,
  fReweightMvNCRESshape,
  fReweightMaNCRES,
  fReweightMvNCRES,
  fReweightMaCOHpi,
  fReweightR0COHpi,
  fReweightRvpCC1pi,
  fReweightRvpCC2pi,
  fReweightRvpNC1pi,
  fReweightRvpNC2pi,
  fReweightRvnCC1pi,
  fReweightRvnCC2pi,
  fReweightRvnNC1pi,
  fReweightRvnNC2pi,
  fReweightRvbarpCC1pi,
  fReweightRvbarpCC2pi,
  fReweightRvbarpNC1pi,
  fReweightRvbarpNC2pi,
  fReweightRvbarnCC1pi,
  fReweightRvbarnCC2pi,
  fReweightRvbarnNC1pi,
  fReweightRvbarnNC2pi,
  fReweightAhtBY,
  fReweightBhtBY,
  fReweightCV1uBY,
  fReweightCV2uBY,
  fReweightAhtBYshape,
  fReweightBhtBYshape,
  fReweightCV1uBYshape,
  fReweightCV2uBYshape,
  fReweightNormDISCC,
  fReweightRnubarnuCC,
  fReweightDISNuclMod,
  fReweightNC,
  fReweightAGKY_xF1pi,
  fReweightAGKY_pT1pi,
  fReweightFormZone,
  fReweightMFP_pi,
  fReweightMFP_N,
  fReweightFrCEx_pi,
  fReweightFrElas_pi,
  fReweightFrInel_pi,
  fReweightFrAbs_pi,
  fReweightFrPiProd_pi,
  fReweightFrCEx_N,
  fReweightFrElas_N,
  fReweightFrInel_N,
  fReweightFrAbs_N,
  fReweightFrPiProd_N,
  fReweightCCQEPauliSupViaKF,
  fReweightCCQEMomDistroFGtoSF,
  fReweightBR1gamma,
  fReweightBR1eta,
  fReweightTheta_Delta2Npi
};

static_assert(fReweightFormZone == 50 && fReweightTheta_Delta2Npi == 67, "knob values are stored by position");

/// Number of knob values including kReweightNull (68).
inline constexpr int kNReweightLabels = fReweightTheta_Delta2Npi + 1;

}  // namespace rwgt
