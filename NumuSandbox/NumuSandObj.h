// The per-slice sandbox record of further muon-neutrino selection variables: a pion-to-muon decay
// truth flag, containment distances of the best muon track, the truth energy leaving the
// detector and two boxes of where the slice's hits lie. Every field starts at -5 (not computed);
// FillSandbox fills it, readers find it through the association with the slice.
#pragma once

namespace numusand {

class NumuSandObj {
public:
  NumuSandObj()
  {
    SetPiMuDecay(-5);
    SetVtxDst(-5.0f);
    SetMuDst(-5.0f);
    SetMissingE(-5.0f);
    SetMissingE2(-5.0f);
    SetXMin2(-5.0f);
    SetYMin2(-5.0f);
    SetZMin2(-5.0f);
    SetXMax2(-5.0f);
    SetYMax2(-5.0f);
    SetZMax2(-5.0f);
    SetXMint(-5.0f);
    SetYMint(-5.0f);
    SetZMint(-5.0f);
    SetXMaxt(-5.0f);
    SetYMaxt(-5.0f);
    SetZMaxt(-5.0f);
  }
  ~NumuSandObj() = default;

  void SetPiMuDecay(int v) { fPiMuDecay = v; }
  void SetVtxDst(float v) { fVtxDst = v; }
  void SetMuDst(float v) { fMuDst = v; }
  void SetMissingE(float v) { fMissE = v; }
  void SetMissingE2(float v) { fMissE2 = v; }
  void SetXMin2(float v) { fXmin2 = v; }
  void SetYMin2(float v) { fYmin2 = v; }
  void SetZMin2(float v) { fZmin2 = v; }
  void SetXMax2(float v) { fXmax2 = v; }
  void SetYMax2(float v) { fYmax2 = v; }
  void SetZMax2(float v) { fZmax2 = v; }
  void SetXMint(float v) { fXmint = v; }
  void SetYMint(float v) { fYmint = v; }
  void SetZMint(float v) { fZmint = v; }
  void SetXMaxt(float v) { fXmaxt = v; }
  void SetYMaxt(float v) { fYmaxt = v; }
  void SetZMaxt(float v) { fZmaxt = v; }

  /// 0: no decay muon behind a 3-D track; 1 + the track index of the largest decay energy; -5
  /// without truth or without tracks/identification records.
  int PiMuDecay() const { return fPiMuDecay; }
  float VtxDst() const { return fVtxDst; }  ///< cm
  float MuDst() const { return fMuDst; }    ///< cm
  float MissingE() const { return fMissE; }  ///< GeV
  float MissingE2() const { return fMissE2; }
  float XMin2() const { return fXmin2; }
  float YMin2() const { return fYmin2; }
  float ZMin2() const { return fZmin2; }
  float XMax2() const { return fXmax2; }
  float YMax2() const { return fYmax2; }
  float ZMax2() const { return fZmax2; }
  float XMint() const { return fXmint; }
  float YMint() const { return fYmint; }
  float ZMint() const { return fZmint; }
  float XMaxt() const { return fXmaxt; }
  float YMaxt() const { return fYmaxt; }
  float ZMaxt() const { return fZmaxt; }

private:
  int fPiMuDecay;
  float fVtxDst;
  float fMuDst;
  float fMissE;
  float fMissE2;
  float fXmin2;  ///< second places of the hit box (cm)
  float fYmin2;
  float fZmin2;
  float fXmax2;
  float fYmax2;
  float fZmax2;
  float fXmint;  ///< box of the hits above 100 PE (cm); -999 when a view has none
  float fYmint;
  float fZmint;
  float fXmaxt;
  float fYmaxt;
  float fZmaxt;
};

}  // namespace numusand
