// The per-prong shower record of the shower builder, and two plane- and cell-tagged clusters.
// Declaration order of the fields is the stored layout: keep it when adding fields.
//
// Hypothesis index of every per-hypothesis accessor: 0 electron, 1 photon, 2 muon, 3 neutral
// pion, 4 hadron, 5 proton, 6 neutron, 7 charged pion, 8..11 electrons of charged-current
// quasi-elastic, resonant, deep-inelastic and coherent electron-neutrino interactions.
// Indexed accessors throw std::out_of_range for an index outside the sized lists.
#pragma once

#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
#include "TVector3.h"

namespace qwshower {

/// Number of hypotheses the builder fills (0..11) and the slot count of the fixed arrays.
constexpr int kNHypotheses = 12;
constexpr int kNSlots = 20;

class QWShower : public rb::Shower {
public:
  QWShower() = default;
  /// A copy of the prong's cells, start and direction, with that id and total length.
  QWShower(const rb::Prong& prong, int id, double totalLength);
  QWShower(const QWShower&) = default;
  QWShower& operator=(const QWShower&) = default;
  ~QWShower() override;

  // ---- sizing ----
  /// Makes every per-plane list (dE/dx, radius, the twelve probability lists, axis points) n long.
  void SetWindowSize(unsigned int n);
  /// Makes the three per-hit lists n long.
  void SetHitColSize(unsigned int n);

  // ---- per hit ----
  void SetHitDist(unsigned int i, double v) { fHitDistCol.at(i) = v; }
  double HitDist(unsigned int i) const { return fHitDistCol.at(i); }
  void SetHitDeconvE(unsigned int i, double v) { fHitDeconvECol.at(i) = v; }
  double HitDeconvE(unsigned int i) const { return fHitDeconvECol.at(i); }
  void SetHitSumE(unsigned int i, double v) { fHitSumECol.at(i) = v; }
  double HitSumE(unsigned int i) const { return fHitSumECol.at(i); }

  // ---- node map ----
  /// Stores the four node lists; NNode() becomes their length (that of `pos`).
  void SetNodes(std::vector<TVector3> pos, std::vector<double> e, std::vector<geo::OfflineChan> xid,
                std::vector<geo::OfflineChan> yid);
  TVector3 NodePos(unsigned int i) const { return fNodesPos.at(i); }
  double NodeE(unsigned int i) const { return fNodesE.at(i); }
  geo::OfflineChan NodeXID(unsigned int i) const { return fNodesXID.at(i); }
  geo::OfflineChan NodeYID(unsigned int i) const { return fNodesYID.at(i); }
  int NNode() const { return fNNode; }

  // ---- scalars ----
  void SetStop(const TVector3& v) { fStop = v; }
  /// The shower's end point (hides the prong-based rb::Shower::Stop).
  TVector3 Stop() const { return fStop; }
  void SetIsFiducial(bool v) { fIsFiducial = v; }
  bool IsFiducial() const { return fIsFiducial; }
  void SetDistToEdge(double v) { fDistToEdge = v; }
  double DistToEdge() const { return fDistToEdge; }
  void SetDepositEnergy(double v) { fDepositEnergy = v; }
  double DepositEnergy() const { return fDepositEnergy; }
  void SetExclEnergy(double v) { fExclEnergy = v; }
  double ExclEnergy() const { return fExclEnergy; }
  void SetEnergy(double v) { fEnergy = v; }
  double Energy() const { return fEnergy; }
  void SetVtxGeV(double v) { fVtxGeV = v; }
  double VtxGeV() const { return fVtxGeV; }
  void SetVtxCenterGeV(double v) { fVtxCenterGeV = v; }
  double VtxCenterGeV() const { return fVtxCenterGeV; }
  void SetPi0Mgg(double v) { fPi0Mgg = v; }
  double Pi0Mgg() const { return fPi0Mgg; }
  void SetPi0G2ID(int v) { fPi0G2ID = v; }
  int Pi0G2ID() const { return fPi0G2ID; }
  void SetTheta(double v) { fTheta = v; }
  double Theta() const { return fTheta; }
  void SetTrkGeV(double v) { fTrkGeV = v; }
  double TrkGeV() const { return fTrkGeV; }
  void SetSliceGeV(double v) { fSliceGeV = v; }
  double SliceGeV() const { return fSliceGeV; }
  void SetSliceEtot(double v) { fSliceEtot = v; }
  double SliceEtot() const { return fSliceEtot; }
  void SetNueEnergy(double v) { fNueEnergy = v; }
  double NueEnergy() const { return fNueEnergy; }
  void SetSliceEdge10GeV(double v) { fSliceEdge10GeV = v; }
  double SliceEdge10GeV() const { return fSliceEdge10GeV; }
  void SetSliceEdge5GeV(double v) { fSliceEdge5GeV = v; }
  double SliceEdge5GeV() const { return fSliceEdge5GeV; }
  void SetSliceEdge2GeV(double v) { fSliceEdge2GeV = v; }
  double SliceEdge2GeV() const { return fSliceEdge2GeV; }
  void SetNCellToEdge(int v) { fNCellToEdge = v; }
  int NCellToEdge() const { return fNCellToEdge; }
  void SetClosetEdge(int v) { fClosetEdge = v; }
  int ClosetEdge() const { return fClosetEdge; }
  void SetEdge20GeV(double v) { fEdge20GeV = v; }
  double Edge20GeV() const { return fEdge20GeV; }
  void SetEdge15GeV(double v) { fEdge15GeV = v; }
  double Edge15GeV() const { return fEdge15GeV; }
  void SetEdge10GeV(double v) { fEdge10GeV = v; }
  double Edge10GeV() const { return fEdge10GeV; }
  void SetEdge5GeV(double v) { fEdge5GeV = v; }
  double Edge5GeV() const { return fEdge5GeV; }
  void SetEdge2GeV(double v) { fEdge2GeV = v; }
  double Edge2GeV() const { return fEdge2GeV; }
  void SetSliceExclGeV(double v) { fSliceExclGeV = v; }
  double SliceExclGeV() const { return fSliceExclGeV; }
  void SetRadius(double v) { fRadius = v; }
  double Radius() const { return fRadius; }
  void SetSumDRadius(double v) { fSumDRadius = v; }
  double SumDRadius() const { return fSumDRadius; }
  void SetSum10DRadius(double v) { fSum10DRadius = v; }
  double Sum10DRadius() const { return fSum10DRadius; }
  void SetStartPlane(unsigned int v) { fStartPlane = v; }
  unsigned int StartPlane() const { return fStartPlane; }
  void SetStopPlane(unsigned int v) { fStopPlane = v; }
  unsigned int StopPlane() const { return fStopPlane; }
  void SetNPlane(unsigned int v) { fNPlane = v; }
  unsigned int NPlane() const { return fNPlane; }
  void SetXNPlane(unsigned int v) { fXNPlane = v; }
  unsigned int XNPlane() const { return fXNPlane; }
  void SetYNPlane(unsigned int v) { fYNPlane = v; }
  unsigned int YNPlane() const { return fYNPlane; }
  void SetXMinPlane(unsigned int v) { fXMinPlane = v; }
  unsigned int XMinPlane() const { return fXMinPlane; }
  void SetYMinPlane(unsigned int v) { fYMinPlane = v; }
  unsigned int YMinPlane() const { return fYMinPlane; }
  void SetXMaxPlane(unsigned int v) { fXMaxPlane = v; }
  unsigned int XMaxPlane() const { return fXMaxPlane; }
  void SetYMaxPlane(unsigned int v) { fYMaxPlane = v; }
  unsigned int YMaxPlane() const { return fYMaxPlane; }
  void SetNMIPPlane(int v) { fNMIPPlane = v; }
  int NMIPPlane() const { return fNMIPPlane; }
  void SetISlice(unsigned int v) { fISlice = v; }
  unsigned int ISlice() const { return fISlice; }

  // ---- per shower plane (index q from the start plane) ----
  void SetPlaneDedx(unsigned int q, double v) { fPlaneDedx.at(q) = v; }
  double PlaneDedx(unsigned int q) const { return fPlaneDedx.at(q); }
  /// Number of shower planes q of the per-plane lists (SetWindowSize).
  unsigned int WindowSize() const { return static_cast<unsigned int>(fPlaneDedx.size()); }
  void SetPlaneRadius(unsigned int q, double v) { fPlaneRadius.at(q) = v; }
  double PlaneRadius(unsigned int q) const { return fPlaneRadius.at(q); }
  /// Probability of plane q's energy loss under hypothesis `type` (0..11).
  void SetPlaneProb(unsigned int q, double v, int type) { ProbList(type).at(q) = v; }
  double PlaneProb(unsigned int q, int type) const { return const_cast<QWShower*>(this)->ProbList(type).at(q); }
  void SetPlaneHitXYZ(unsigned int q, const TVector3& v) { fPlaneHitXYZ.at(q) = v; }
  TVector3 PlaneHitXYZ(unsigned int q) const { return fPlaneHitXYZ.at(q); }
  // The per-plane cell lists are not sized by SetWindowSize; their setters grow them.
  void SetPlaneE1Cell(unsigned int q, int v) { Grow(fPlaneE1Cell, q) = v; }
  int PlaneE1Cell(unsigned int q) const { return fPlaneE1Cell.at(q); }
  void SetPlaneE2Cell(unsigned int q, int v) { Grow(fPlaneE2Cell, q) = v; }
  int PlaneE2Cell(unsigned int q) const { return fPlaneE2Cell.at(q); }
  void SetPlaneCentroidCell(unsigned int q, int v) { Grow(fPlaneCentroidCell, q) = v; }
  int PlaneCentroidCell(unsigned int q) const { return fPlaneCentroidCell.at(q); }
  void SetPlaneHitCell(unsigned int q, unsigned int v) { Grow(fPlaneHitCell, q) = v; }
  unsigned int PlaneHitCell(unsigned int q) const { return fPlaneHitCell.at(q); }

  // ---- per hypothesis / per slot (0..19) ----
  void SetDedxLongLL(double v, int type) { fDedxLongLL[Slot(type)] = v; }
  double DedxLongLL(int type) const { return fDedxLongLL[Slot(type)]; }
  void SetDedxInvLongLL(double v, int type) { fDedxInvLongLL[Slot(type)] = v; }
  double DedxInvLongLL(int type) const { return fDedxInvLongLL[Slot(type)]; }
  void SetCellTransDedx(int t, double v) { fCelltransDedx[Slot(t)] = v; }
  double CellTransDedx(int t) const { return fCelltransDedx[Slot(t)]; }
  void SetDedxTransLL(double v, int type) { fDedxTransLL[Slot(type)] = v; }
  double DedxTransLL(int type) const { return fDedxTransLL[Slot(type)]; }

  void SetIsMuon(bool v) { fIsMuon = v; }
  bool IsMuon() const { return fIsMuon; }
  void SetIsInvPhoton(bool v) { fIsInvPhoton = v; }
  bool IsInvPhoton() const { return fIsInvPhoton; }
  void SetBackTag(bool v) { fBackTag = v; }
  bool BackTag() const { return fBackTag; }
  void SetGap(double v) { fGap = v; }
  double Gap() const { return fGap; }
  void SetContGap(double v) { fContGap = v; }
  double ContGap() const { return fContGap; }
  void SetVtxDoca(double v) { fVtxDoca = v; }
  double VtxDoca() const { return fVtxDoca; }
  void SetCentroid(const TVector3& v) { fCentroid = v; }
  TVector3 Centroid() const { return fCentroid; }
  void SetIxyz(const TVector3& v) { fIxyz = v; }
  TVector3 Ixyz() const { return fIxyz; }
  void SetAsym(double v) { fAsym = v; }
  double Asym() const { return fAsym; }
  void SetANN(int slot, double v) { fANN[Slot(slot)] = v; }
  double ANN(int slot) const { return fANN[Slot(slot)]; }

  void SetEfrac_2slides(double v) { fEfrac_2slides = v; }
  double Efrac_2slides() const { return fEfrac_2slides; }
  void SetEfrac_4slides(double v) { fEfrac_4slides = v; }
  double Efrac_4slides() const { return fEfrac_4slides; }
  void SetEfrac_6slides(double v) { fEfrac_6slides = v; }
  double Efrac_6slides() const { return fEfrac_6slides; }
  void SetEfrac_20slides(double v) { fEfrac_20slides = v; }
  double Efrac_20slides() const { return fEfrac_20slides; }
  void SetEfrac_2sigmaHOR(double v) { fEfrac_2sigmaHOR = v; }
  double Efrac_2sigmaHOR() const { return fEfrac_2sigmaHOR; }
  void SetEfrac_4sigmaHOR(double v) { fEfrac_4sigmaHOR = v; }
  double Efrac_4sigmaHOR() const { return fEfrac_4sigmaHOR; }
  void SetEiso_2sigmaHOR(double v) { fEiso_2sigmaHOR = v; }
  double Eiso_2sigmaHOR() const { return fEiso_2sigmaHOR; }
  void SetEiso_4sigmaHOR(double v) { fEiso_4sigmaHOR = v; }
  double Eiso_4sigmaHOR() const { return fEiso_4sigmaHOR; }
  void SetEiso_6sigmaHOR(double v) { fEiso_6sigmaHOR = v; }
  double Eiso_6sigmaHOR() const { return fEiso_6sigmaHOR; }

private:
  std::vector<double>& ProbList(int type);
  /// The slot itself; throws std::out_of_range outside 0..19.
  static int Slot(int slot);
  template <class T>
  static T& Grow(std::vector<T>& list, unsigned int i)
  {
    if (list.size() <= i) list.resize(i + 1);
    return list[i];
  }

  std::vector<double> fHitDistCol;
  std::vector<double> fHitDeconvECol;
  std::vector<double> fHitSumECol;
  std::vector<TVector3> fNodesPos;
  std::vector<double> fNodesE;
  std::vector<geo::OfflineChan> fNodesXID;
  std::vector<geo::OfflineChan> fNodesYID;
  int fNNode = 0;
  TVector3 fStop;
  bool fIsFiducial = false;
  double fDistToEdge = 0;
  double fDepositEnergy = 0;
  double fExclEnergy = 0;
  double fEnergy = 0;
  double fVtxGeV = 0;
  double fVtxCenterGeV = 0;
  double fPi0Mgg = 0;
  int fPi0G2ID = 0;
  double fTheta = 0;
  double fTrkGeV = 0;
  double fSliceGeV = 0;
  double fSliceEtot = 0;
  double fNueEnergy = 0;
  double fSliceEdge10GeV = 0;
  double fSliceEdge5GeV = 0;
  double fSliceEdge2GeV = 0;
  int fNCellToEdge = 0;
  int fClosetEdge = 0;
  double fEdge20GeV = 0;
  double fEdge15GeV = 0;
  double fEdge10GeV = 0;
  double fEdge5GeV = 0;
  double fEdge2GeV = 0;
  double fSliceExclGeV = 0;
  double fRadius = 0;
  double fSumDRadius = 0;
  double fSum10DRadius = 0;
  unsigned int fStartPlane = 0;
  unsigned int fStopPlane = 0;
  unsigned int fNPlane = 0;
  unsigned int fXNPlane = 0;
  unsigned int fYNPlane = 0;
  unsigned int fXMinPlane = 0;
  unsigned int fYMinPlane = 0;
  unsigned int fXMaxPlane = 0;
  unsigned int fYMaxPlane = 0;
  int fNMIPPlane = 0;
  unsigned int fISlice = 0;
  std::vector<double> fPlaneDedx;
  std::vector<double> fPlaneRadius;
  std::vector<double> fPlaneProbE;
  std::vector<double> fPlaneProbEqe;
  std::vector<double> fPlaneProbEres;
  std::vector<double> fPlaneProbEdis;
  std::vector<double> fPlaneProbEcoh;
  std::vector<double> fPlaneProbG;
  std::vector<double> fPlaneProbMu;
  std::vector<double> fPlaneProbPi0;
  std::vector<double> fPlaneProbHad;
  std::vector<double> fPlaneProbProton;
  std::vector<double> fPlaneProbNuetron;
  std::vector<double> fPlaneProbPion;
  std::vector<TVector3> fPlaneHitXYZ;
  std::vector<int> fPlaneE1Cell;
  std::vector<int> fPlaneE2Cell;
  std::vector<int> fPlaneCentroidCell;
  std::vector<unsigned int> fPlaneHitCell;
  double fDedxLongLL[kNSlots] = {};
  double fDedxInvLongLL[kNSlots] = {};
  double fCelltransDedx[kNSlots] = {};
  double fDedxTransLL[kNSlots] = {};
  bool fIsMuon = false;
  bool fIsInvPhoton = false;
  bool fBackTag = false;
  double fGap = 0;
  double fContGap = 0;
  double fVtxDoca = 0;
  TVector3 fCentroid;
  TVector3 fIxyz;
  double fAsym = 0;
  double fANN[kNSlots] = {};
  double fEfrac_2slides = 0;
  double fEfrac_4slides = 0;
  double fEfrac_6slides = 0;
  double fEfrac_20slides = 0;
  double fEfrac_2sigmaHOR = 0;
  double fEfrac_4sigmaHOR = 0;
  double fEiso_2sigmaHOR = 0;
  double fEiso_4sigmaHOR = 0;
  double fEiso_6sigmaHOR = 0;
};

/// A cluster standing for one detector plane (9999 until set).
class PCluster : public rb::Cluster {
public:
  PCluster() = default;
  PCluster(const rb::Cluster& cluster, unsigned int plane) : rb::Cluster(cluster), fP(plane) {}
  PCluster(const PCluster&) = default;
  PCluster& operator=(const PCluster&) = default;
  ~PCluster() override;

  void SetPlane(unsigned int plane) { fP = plane; }
  unsigned int Plane() const { return fP; }

private:
  unsigned int fP = 9999;
};

/// A cluster standing for one transverse cell (9999 until set).
class TCCluster : public rb::Cluster {
public:
  TCCluster() = default;
  TCCluster(const TCCluster&) = default;
  TCCluster& operator=(const TCCluster&) = default;
  ~TCCluster() override;

  void SetTCell(unsigned int tcell) { fTc = tcell; }
  unsigned int TCell() const { return fTc; }

private:
  unsigned int fTc = 9999;
};

}  // namespace qwshower
