// The per-slice electron-identification record: the leading (most energetic) and second showers
// of a slice, event-level sums and extents, likelihood differences and network outputs.
// Declaration order of the members is the stored layout: keep it when adding members.
//
// Hypothesis indices are the shower record's (QWShower.h). Values written by NueSel with no
// truth read: fVtx (0, 0, 0), fSigOscW and fBkgOscW 1; fEnergy and fTrueNuEnergy are never filled
// and stay 0 (docs/shower-identification.md).
#pragma once

#include "TVector3.h"

namespace qwshower {

class EID {
public:
  EID() = default;
  EID(const EID&) = default;
  EID& operator=(const EID&) = default;
  ~EID();

  void SetANN(double v) { fANN = v; }
  double ANN() const { return fANN; }
  void SetANNE(double v) { fANNE = v; }
  double ANNE() const { return fANNE; }
  void SetANNNoCos(double v) { fANNNoCos = v; }
  double ANNNoCos() const { return fANNNoCos; }
  void SetANNENoCos(double v) { fANNENoCos = v; }
  double ANNENoCos() const { return fANNENoCos; }
  void SetEnergy(double v) { fEnergy = v; }
  double Energy() const { return fEnergy; }
  void SetTrueNuEnergy(double v) { fTrueNuEnergy = v; }
  double TrueNuEnergy() const { return fTrueNuEnergy; }
  void SetNuEnergy(double v) { fNuEnergy = v; }
  double NuEnergy() const { return fNuEnergy; }
  void SetDetEnergy(double v) { fDetEnergy = v; }
  double DetEnergy() const { return fDetEnergy; }
  void SetEvtNCell(int v) { fEvtNCell = v; }
  int EvtNCell() const { return fEvtNCell; }
  void SetEvtNCellToEdge(int v) { fEvtNCellToEdge = v; }
  int EvtNCellToEdge() const { return fEvtNCellToEdge; }
  void SetEvtSumCosTheta(double v) { fEvtSumCosTheta = v; }
  double EvtSumCosTheta() const { return fEvtSumCosTheta; }
  void SetEvtSumP(double v) { fEvtSumP = v; }
  double EvtSumP() const { return fEvtSumP; }
  void SetEvtSumPt(double v) { fEvtSumPt = v; }
  double EvtSumPt() const { return fEvtSumPt; }
  void SetEvtSumP0(double v) { fEvtSumP0 = v; }
  double EvtSumP0() const { return fEvtSumP0; }
  void SetEvtSumPt0(double v) { fEvtSumPt0 = v; }
  double EvtSumPt0() const { return fEvtSumPt0; }
  void SetEvtEtot(double v) { fEvtEtot = v; }
  double EvtEtot() const { return fEvtEtot; }
  void SetEvtGapTNS(double v) { fEvtGapTNS = v; }
  double EvtGapTNS() const { return fEvtGapTNS; }
  void SetEvtMinX(double v) { fEvtMinX = v; }
  double EvtMinX() const { return fEvtMinX; }
  void SetEvtMinY(double v) { fEvtMinY = v; }
  double EvtMinY() const { return fEvtMinY; }
  void SetEvtMinZ(double v) { fEvtMinZ = v; }
  double EvtMinZ() const { return fEvtMinZ; }
  void SetEvtMaxX(double v) { fEvtMaxX = v; }
  double EvtMaxX() const { return fEvtMaxX; }
  void SetEvtMaxY(double v) { fEvtMaxY = v; }
  double EvtMaxY() const { return fEvtMaxY; }
  void SetEvtMaxZ(double v) { fEvtMaxZ = v; }
  double EvtMaxZ() const { return fEvtMaxZ; }
  void SetSh1Energy(double v) { fSh1Energy = v; }
  double Sh1Energy() const { return fSh1Energy; }
  void SetSh1ExclEnergy(double v) { fSh1ExclEnergy = v; }
  double Sh1ExclEnergy() const { return fSh1ExclEnergy; }
  void SetSh1TotalLength(double v) { fSh1TotalLength = v; }
  double Sh1TotalLength() const { return fSh1TotalLength; }
  void SetSh1Start(TVector3 v) { fSh1Start = v; }
  TVector3 Sh1Start() const { return fSh1Start; }
  void SetSh1Stop(TVector3 v) { fSh1Stop = v; }
  TVector3 Sh1Stop() const { return fSh1Stop; }
  void SetSh1Dir(TVector3 v) { fSh1Dir = v; }
  TVector3 Sh1Dir() const { return fSh1Dir; }
  void SetSh1VtxDoca(double v) { fSh1VtxDoca = v; }
  double Sh1VtxDoca() const { return fSh1VtxDoca; }
  void SetSh1Gap(double v) { fSh1Gap = v; }
  double Sh1Gap() const { return fSh1Gap; }
  void SetSh1NPlane(unsigned int v) { fSh1NPlane = v; }
  unsigned int Sh1NPlane() const { return fSh1NPlane; }
  void SetSh1XNPlane(unsigned int v) { fSh1XNPlane = v; }
  unsigned int Sh1XNPlane() const { return fSh1XNPlane; }
  void SetSh1YNPlane(unsigned int v) { fSh1YNPlane = v; }
  unsigned int Sh1YNPlane() const { return fSh1YNPlane; }
  void SetSh1NCell(unsigned int v) { fSh1NCell = v; }
  unsigned int Sh1NCell() const { return fSh1NCell; }
  void SetSh1XNCell(unsigned int v) { fSh1XNCell = v; }
  unsigned int Sh1XNCell() const { return fSh1XNCell; }
  void SetSh1YNCell(unsigned int v) { fSh1YNCell = v; }
  unsigned int Sh1YNCell() const { return fSh1YNCell; }
  void SetSh1PID(int v) { fSh1PID = v; }
  int Sh1PID() const { return fSh1PID; }
  void SetSh1NCellToEdge(int v) { fSh1NCellToEdge = v; }
  int Sh1NCellToEdge() const { return fSh1NCellToEdge; }
  void SetSh1Sh2Dang(double v) { fSh1Sh2Dang = v; }
  double Sh1Sh2Dang() const { return fSh1Sh2Dang; }
  void SetSh2Energy(double v) { fSh2Energy = v; }
  double Sh2Energy() const { return fSh2Energy; }
  void SetSh2ExclEnergy(double v) { fSh2ExclEnergy = v; }
  double Sh2ExclEnergy() const { return fSh2ExclEnergy; }
  void SetSh2TotalLength(double v) { fSh2TotalLength = v; }
  double Sh2TotalLength() const { return fSh2TotalLength; }
  void SetSh2Start(TVector3 v) { fSh2Start = v; }
  TVector3 Sh2Start() const { return fSh2Start; }
  void SetSh2Stop(TVector3 v) { fSh2Stop = v; }
  TVector3 Sh2Stop() const { return fSh2Stop; }
  void SetSh2Dir(TVector3 v) { fSh2Dir = v; }
  TVector3 Sh2Dir() const { return fSh2Dir; }
  void SetSh2VtxDoca(double v) { fSh2VtxDoca = v; }
  double Sh2VtxDoca() const { return fSh2VtxDoca; }
  void SetSh2Gap(double v) { fSh2Gap = v; }
  double Sh2Gap() const { return fSh2Gap; }
  void SetSh2NPlane(unsigned int v) { fSh2NPlane = v; }
  unsigned int Sh2NPlane() const { return fSh2NPlane; }
  void SetSh2XNPlane(unsigned int v) { fSh2XNPlane = v; }
  unsigned int Sh2XNPlane() const { return fSh2XNPlane; }
  void SetSh2YNPlane(unsigned int v) { fSh2YNPlane = v; }
  unsigned int Sh2YNPlane() const { return fSh2YNPlane; }
  void SetSh2NCell(unsigned int v) { fSh2NCell = v; }
  unsigned int Sh2NCell() const { return fSh2NCell; }
  void SetSh2XNCell(unsigned int v) { fSh2XNCell = v; }
  unsigned int Sh2XNCell() const { return fSh2XNCell; }
  void SetSh2YNCell(unsigned int v) { fSh2YNCell = v; }
  unsigned int Sh2YNCell() const { return fSh2YNCell; }
  void SetSh2PID(int v) { fSh2PID = v; }
  int Sh2PID() const { return fSh2PID; }
  void SetSh2NCellToEdge(int v) { fSh2NCellToEdge = v; }
  int Sh2NCellToEdge() const { return fSh2NCellToEdge; }
  void SetSh1DistToEdge(double v) { fSh1DistToEdge = v; }
  double Sh1DistToEdge() const { return fSh1DistToEdge; }
  void SetIsMuon(bool v) { fIsMuon = v; }
  bool IsMuon() const { return fIsMuon; }
  void SetIsInvPhoton(bool v) { fIsInvPhoton = v; }
  bool IsInvPhoton() const { return fIsInvPhoton; }
  void SetSigOscW(double v) { fSigOscW = v; }
  double SigOscW() const { return fSigOscW; }
  void SetBkgOscW(double v) { fBkgOscW = v; }
  double BkgOscW() const { return fBkgOscW; }
  void SetVtx(TVector3 v) { fVtx = v; }
  TVector3 Vtx() const { return fVtx; }
  void SetEGLLL(double v) { fEGLLL = v; }
  double EGLLL() const { return fEGLLL; }
  void SetEGLLT(double v) { fEGLLT = v; }
  double EGLLT() const { return fEGLLT; }
  void SetEMuLLL(double v) { fEMuLLL = v; }
  double EMuLLL() const { return fEMuLLL; }
  void SetEMuLLT(double v) { fEMuLLT = v; }
  double EMuLLT() const { return fEMuLLT; }
  void SetEPi0LLL(double v) { fEPi0LLL = v; }
  double EPi0LLL() const { return fEPi0LLL; }
  void SetEPi0LLT(double v) { fEPi0LLT = v; }
  double EPi0LLT() const { return fEPi0LLT; }
  void SetEPLLL(double v) { fEPLLL = v; }
  double EPLLL() const { return fEPLLL; }
  void SetEPLLT(double v) { fEPLLT = v; }
  double EPLLT() const { return fEPLLT; }
  void SetENLLL(double v) { fENLLL = v; }
  double ENLLL() const { return fENLLL; }
  void SetENLLT(double v) { fENLLT = v; }
  double ENLLT() const { return fENLLT; }
  void SetEPiLLL(double v) { fEPiLLL = v; }
  double EPiLLL() const { return fEPiLLL; }
  void SetEPiLLT(double v) { fEPiLLT = v; }
  double EPiLLT() const { return fEPiLLT; }
  void SetVtxGeV(double v) { fVtxGeV = v; }
  double VtxGeV() const { return fVtxGeV; }
  void SetPi0Mass(double v) { fPi0Mass = v; }
  double Pi0Mass() const { return fPi0Mass; }
  void SetShE(double v) { fShE = v; }
  double ShE() const { return fShE; }
  void SetGap(double v) { fGap = v; }
  double Gap() const { return fGap; }
  void SetELLL(double v) { fELLL = v; }
  double ELLL() const { return fELLL; }
  void SetELLT(double v) { fELLT = v; }
  double ELLT() const { return fELLT; }
  void SetMuLLL(double v) { fMuLLL = v; }
  double MuLLL() const { return fMuLLL; }
  void SetMuLLT(double v) { fMuLLT = v; }
  double MuLLT() const { return fMuLLT; }
  void SetGLLL(double v) { fGLLL = v; }
  double GLLL() const { return fGLLL; }
  void SetInvGLLL(double v) { fInvGLLL = v; }
  double InvGLLL() const { return fInvGLLL; }
  void SetEEdge2Cell(double v) { fEEdge2Cell = v; }
  double EEdge2Cell() const { return fEEdge2Cell; }
  void SetEEdge5Cell(double v) { fEEdge5Cell = v; }
  double EEdge5Cell() const { return fEEdge5Cell; }
  void SetEEdge10Cell(double v) { fEEdge10Cell = v; }
  double EEdge10Cell() const { return fEEdge10Cell; }

private:
  double fANN = -1;
  double fANNE = 0;
  double fANNNoCos = 0;
  double fANNENoCos = 0;
  double fEnergy = 0;
  double fTrueNuEnergy = 0;
  double fNuEnergy = 0;
  double fDetEnergy = 0;
  int fEvtNCell = 0;
  int fEvtNCellToEdge = 0;
  double fEvtSumCosTheta = 0;
  double fEvtSumP = 0;
  double fEvtSumPt = 0;
  double fEvtSumP0 = 0;
  double fEvtSumPt0 = 0;
  double fEvtEtot = 0;
  double fEvtGapTNS = 0;
  double fEvtMinX = 0;
  double fEvtMinY = 0;
  double fEvtMinZ = 0;
  double fEvtMaxX = 0;
  double fEvtMaxY = 0;
  double fEvtMaxZ = 0;
  double fSh1Energy = 0;
  double fSh1ExclEnergy = 0;
  double fSh1TotalLength = 0;
  TVector3 fSh1Start{0, 0, 0};
  TVector3 fSh1Stop{0, 0, 0};
  TVector3 fSh1Dir{0, 0, 0};
  double fSh1VtxDoca = 0;
  double fSh1Gap = 0;
  unsigned int fSh1NPlane = 0;
  unsigned int fSh1XNPlane = 0;
  unsigned int fSh1YNPlane = 0;
  unsigned int fSh1NCell = 0;
  unsigned int fSh1XNCell = 0;
  unsigned int fSh1YNCell = 0;
  int fSh1PID = 0;
  int fSh1NCellToEdge = 0;
  double fSh1Sh2Dang = 0;
  double fSh2Energy = 0;
  double fSh2ExclEnergy = 0;
  double fSh2TotalLength = 0;
  TVector3 fSh2Start{0, 0, 0};
  TVector3 fSh2Stop{0, 0, 0};
  TVector3 fSh2Dir{0, 0, 0};
  double fSh2VtxDoca = 0;
  double fSh2Gap = 0;
  unsigned int fSh2NPlane = 0;
  unsigned int fSh2XNPlane = 0;
  unsigned int fSh2YNPlane = 0;
  unsigned int fSh2NCell = 0;
  unsigned int fSh2XNCell = 0;
  unsigned int fSh2YNCell = 0;
  int fSh2PID = 0;
  int fSh2NCellToEdge = 0;
  double fSh1DistToEdge = 0;
  bool fIsMuon = false;
  bool fIsInvPhoton = false;
  double fSigOscW = 0;
  double fBkgOscW = 0;
  TVector3 fVtx{0, 0, 0};
  double fEGLLL = 0;
  double fEGLLT = 0;
  double fEMuLLL = 0;
  double fEMuLLT = 0;
  double fEPi0LLL = 0;
  double fEPi0LLT = 0;
  double fEPLLL = 0;
  double fEPLLT = 0;
  double fENLLL = 0;
  double fENLLT = 0;
  double fEPiLLL = 0;
  double fEPiLLT = 0;
  double fVtxGeV = 0;
  double fPi0Mass = 0;
  double fShE = 0;
  double fGap = 0;
  double fELLL = 0;
  double fELLT = 0;
  double fMuLLL = 0;
  double fMuLLT = 0;
  double fGLLL = 0;
  double fInvGLLL = 0;
  double fEEdge2Cell = 0;
  double fEEdge5Cell = 0;
  double fEEdge10Cell = 0;
};

}  // namespace qwshower
