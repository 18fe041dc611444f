// The per-slice muon-neutrino energy record: the best estimate (rb::Energy) and the calorimetric,
// range-based, quasi-elastic-formula, regression and near-detector region estimates from which it
// is chosen. -1 means "not computed" (999 for the two transition coordinates); readers compare
// against those values, not against zero. Units: GeV, and cm for lengths and coordinates.
#pragma once

#include "RecoBase/Energy.h"

namespace numue {

class NumuE : public rb::Energy {
public:
  /// Best energy 0, every estimate -1, transition coordinates 999.
  NumuE() = default;
  /// Best energy and the five main estimates; every other member keeps its default.
  NumuE(float bestE, float calcc, float trkqe, float trknonqe, float angleqe, float hadcal)
    : rb::Energy(bestE), fCalCCE(calcc), fTrkQEE(trkqe), fTrkNonQEE(trknonqe), fAngleQEE(angleqe), fHadCalE(hadcal)
  {
  }

  void SetCalCCE(float v) { fCalCCE = v; }
  float CalCCE() const { return fCalCCE; }
  void SetTrkQEE(float v) { fTrkQEE = v; }
  float TrkQEE() const { return fTrkQEE; }
  void SetTrkNonQEE(float v) { fTrkNonQEE = v; }
  float TrkNonQEE() const { return fTrkNonQEE; }
  void SetAngleQEE(float v) { fAngleQEE = v; }
  float AngleQEE() const { return fAngleQEE; }
  void SetAngleQEError(float v) { fAngleQEError = v; }
  float AngleQEError() const { return fAngleQEError; }
  void SetHadCalE(float v) { fHadCalE = v; }
  float HadCalE() const { return fHadCalE; }
  void SetHadTrkE(float v) { fHadTrkE = v; }
  float HadTrkE() const { return fHadTrkE; }
  void SetUCCCE(float v) { fUCCCE = v; }
  float UCCCE() const { return fUCCCE; }
  void SetNDTrkLenAct(float v) { fNDTrkLenAct = v; }
  float NDTrkLenAct() const { return fNDTrkLenAct; }
  void SetNDTrkLenCat(float v) { fNDTrkLenCat = v; }
  float NDTrkLenCat() const { return fNDTrkLenCat; }
  void SetNDTrkCalAct(float v) { fNDTrkCalAct = v; }
  float NDTrkCalAct() const { return fNDTrkCalAct; }
  void SetNDTrkCalTran(float v) { fNDTrkCalTran = v; }
  float NDTrkCalTran() const { return fNDTrkCalTran; }
  void SetNDTrkCalCat(float v) { fNDTrkCalCat = v; }
  float NDTrkCalCat() const { return fNDTrkCalCat; }
  void SetNDHadCalAct(float v) { fNDHadCalAct = v; }
  float NDHadCalAct() const { return fNDHadCalAct; }
  void SetNDHadCalTran(float v) { fNDHadCalTran = v; }
  float NDHadCalTran() const { return fNDHadCalTran; }
  void SetNDHadCalCat(float v) { fNDHadCalCat = v; }
  float NDHadCalCat() const { return fNDHadCalCat; }
  void SetNDHadTrkAct(float v) { fNDHadTrkAct = v; }
  float NDHadTrkAct() const { return fNDHadTrkAct; }
  void SetNDHadTrkTran(float v) { fNDHadTrkTran = v; }
  float NDHadTrkTran() const { return fNDHadTrkTran; }
  void SetNDHadTrkCat(float v) { fNDHadTrkCat = v; }
  float NDHadTrkCat() const { return fNDHadTrkCat; }
  void SetFScatterE(float v) { fFScatterE = v; }
  float FScatterE() const { return fFScatterE; }
  void SetNDTrkTranX(float v) { fNDTrkTranX = v; }
  float NDTrkTranX() const { return fNDTrkTranX; }
  void SetNDTrkTranY(float v) { fNDTrkTranY = v; }
  float NDTrkTranY() const { return fNDTrkTranY; }

private:
  float fCalCCE = -1;
  float fTrkQEE = -1;
  float fTrkNonQEE = -1;
  float fAngleQEE = -1;
  float fAngleQEError = -1;
  float fHadCalE = -1;
  float fHadTrkE = -1;
  float fUCCCE = -1;
  float fNDTrkLenAct = -1;
  float fNDTrkLenCat = -1;
  float fNDTrkCalAct = -1;
  float fNDTrkCalTran = -1;
  float fNDTrkCalCat = -1;
  float fNDHadCalAct = -1;
  float fNDHadCalTran = -1;
  float fNDHadCalCat = -1;
  float fNDHadTrkAct = -1;
  float fNDHadTrkTran = -1;
  float fNDHadTrkCat = -1;
  float fFScatterE = -1;
  float fNDTrkTranX = 999;
  float fNDTrkTranY = 999;
};

}  // namespace numue
