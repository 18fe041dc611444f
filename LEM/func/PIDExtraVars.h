// The 72 variables the matching identification derives from one slice's matches: means and
// fits of match properties, energy summaries and the classifier outputs. Every field is -1 until
// it is filled (a classifier that is not configured leaves its field at -1). The field order is
// the stored layout.
#pragma once

namespace lem {

class PIDExtraVars {
 public:
  double fPIDFit = -1, fPIDFitUnweight = -1, fPIDExp = -1, fPIDExpFit = -1;
  double fMeanY = -1, fMeanYFit = -1, fMeanYExp = -1, fMeanYSig = -1;
  double fMeanYSigFit = -1, fMeanYSigExp = -1, fMeanQFrac = -1, fMeanQFracFit = -1;
  double fMeanQFracExp = -1, fMeanQFracSig = -1, fMeanQFracSigFit = -1, fMeanQFracSigExp = -1;
  double fMeanQFracBkg = -1, fMeanQFracBkgFit = -1, fMeanQFracBkgExp = -1, fEnergyDiff = -1;
  double fEnergyDiffExp = -1, fEnrichFrac = -1, fEnrichFracFit = -1, fEnrichFracExp = -1;
  double fEnrichQFrac = -1, fEnrichQFracFit = -1, fEnrichQFracExp = -1, fFannId = -1;
  double fFannIdEnrich = -1, fChiSig = -1, fChiBkg = -1, fChiSigExp = -1;
  double fChiBkgExp = -1, fBestSigPotential = -1, fBestBkgPotential = -1, fBestEnrichPotential = -1;
  double fAvgInvE = -1, fAvgExpE = -1, fAvgSigE = -1, fTMVABDTG = -1;
  double fTMVABDT = -1, fTMVABDTD = -1, fTMVABDTMF = -1, fTMVAMLP = -1;
  double fTMVABDTG_CC = -1, fTMVAMLP_CC = -1, fPIDFracNumuFit = -1, fPIDy50Fit = -1;
  double fPIDy90Fit = -1, fMeanQFracSigY50Fit = -1, fMeanQFracSigY90Fit = -1, fMeanYSigY50Fit = -1;
  double fMeanYSigY90Fit = -1, fMeanL0Fit = -1, fMeanL1Fit = -1, fMeanL0PiOnlyFit = -1;
  double fMeanL1PiOnlyFit = -1, fMeanL0Exp = -1, fMeanL1Exp = -1, fMeanL0PiOnlyExp = -1;
  double fMeanL1PiOnlyExp = -1, fMeanMatchEExp = -1, fDecTreePID = -1, fQESigFracExp = -1;
  double fResSigFracExp = -1, fDISSigFracExp = -1, fQENCFracExp = -1, fResNCFracExp = -1;
  double fDISNCFracExp = -1, fQENumuFracExp = -1, fResNumuFracExp = -1, fDISNumuFracExp = -1;
};
static_assert(sizeof(PIDExtraVars) == 72 * sizeof(double), "72 doubles");

}  // namespace lem
