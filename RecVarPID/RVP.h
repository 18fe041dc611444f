// The reconstructed-variable electron identifier's per-slice record: the rb::PID (code, the
// fifteen-input classifier's output) with the fifteen inputs and the twelve-input output.
// Declaration order is the stored layout.
#pragma once

#include "RecoBase/PID.h"

namespace rvp {

class RVP : public rb::PID {
public:
  RVP() = default;
  /// Note the order: the identifier value is the fourteenth argument, after prongEBal3D.
  RVP(int pdg, unsigned int nCells, float recoE, float longTr, float longTrFrac, float mipFrac, float mipHits,
      float ePl20Frac, float eFrac2PlWin, float eFrac6PlWin, float eFrac2SigRd, int prongs3D, float prongEBal3D,
      float value, int prongs2D, float prongEBal2D, float eIso3Sig, float rvp12)
    : rb::PID(pdg, value), fNCells(nCells), fRecoE(recoE), fLongTr(longTr), fLongTrFrac(longTrFrac),
      fMipFrac(mipFrac), fMipHits(mipHits), fEPl20Frac(ePl20Frac), fEFrac2PlWin(eFrac2PlWin),
      fEFrac6PlWin(eFrac6PlWin), fEFrac2SigRd(eFrac2SigRd), fProngs3D(prongs3D), fProngEBal3D(prongEBal3D),
      fProngs2D(prongs2D), fProngEBal2D(prongEBal2D), fEIso3Sig(eIso3Sig), fRVP12(rvp12)
  {
  }

  unsigned int NCells() const { return fNCells; }
  float RecoE() const { return fRecoE; }
  float LongTr() const { return fLongTr; }
  float LongTrFrac() const { return fLongTrFrac; }
  float MipFrac() const { return fMipFrac; }
  float MipHits() const { return fMipHits; }
  float EPl20Frac() const { return fEPl20Frac; }
  float EFrac2PlWin() const { return fEFrac2PlWin; }
  float EFrac6PlWin() const { return fEFrac6PlWin; }
  float EFrac2SigRd() const { return fEFrac2SigRd; }
  int Prongs3D() const { return fProngs3D; }
  float ProngEBal3D() const { return fProngEBal3D; }
  int Prongs2D() const { return fProngs2D; }
  float ProngEBal2D() const { return fProngEBal2D; }
  float EIso3Sig() const { return fEIso3Sig; }
  float RVP12() const { return fRVP12; }

  void SetNCells(unsigned int v) { fNCells = v; }
  void SetRecoE(float v) { fRecoE = v; }
  void SetLongTr(float v) { fLongTr = v; }
  void SetLongTrFrac(float v) { fLongTrFrac = v; }
  void SetMipFrac(float v) { fMipFrac = v; }
  void SetMipHits(float v) { fMipHits = v; }
  void SetEPl20Frac(float v) { fEPl20Frac = v; }
  void SetEFrac2PlWin(float v) { fEFrac2PlWin = v; }
  void SetEFrac6PlWin(float v) { fEFrac6PlWin = v; }
  void SetEFrac2SigRd(float v) { fEFrac2SigRd = v; }
  void SetProngs3D(int v) { fProngs3D = v; }
  void SetProngEBal3D(float v) { fProngEBal3D = v; }
  void SetProngs2D(int v) { fProngs2D = v; }
  void SetProngEBal2D(float v) { fProngEBal2D = v; }
  void SetEIso3Sig(float v) { fEIso3Sig = v; }
  void SetRVP12(float v) { fRVP12 = v; }

private:
  unsigned int fNCells = 0;
  float fRecoE = -1;
  float fLongTr = -1;
  float fLongTrFrac = -1;
  float fMipFrac = -1;
  float fMipHits = -1;
  float fEPl20Frac = -1;
  float fEFrac2PlWin = -1;
  float fEFrac6PlWin = -1;
  float fEFrac2SigRd = -1;
  int fProngs3D = 0;
  float fProngEBal3D = -1;
  int fProngs2D = 0;
  float fProngEBal2D = -1;
  float fEIso3Sig = -1;
  float fRVP12 = -1;
};

}  // namespace rvp
