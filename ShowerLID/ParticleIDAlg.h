// Shower identification of one reclustered shower among the showers of its slice: the plane and
// transverse-band dE/dx profiles compared with the reference distributions of eleven particle
// hypotheses (mean log-probabilities), and the shape variables (vertex gap, best two-shower mass,
// radius, axis points and centroids per plane, transverse asymmetry, MIP-like planes).
//
// Every per-shower operation first sets the shower up (SetShower); the set-up and every plane,
// band and log-likelihood value are cached until a call names another shower ID, event or
// collection. The caller keeps the shower and the collection alive between calls.
#pragma once

#include <map>
#include <vector>

#include "OnyxDAQConventions/DAQConventions.h"
#include "RecoBase/Shower.h"
#include "ShowerLID/DedxDistribution.h"
#include "TVector3.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "fhiclcpp/ParameterSet.h"

namespace geo {
class GeometryBase;
}

namespace slid {

class NuEEnergyAlg;

/// This library's hypotheses (the shower builder's indexing differs: it has a hadron entry 4).
enum DedxParticleType {
  kELECTRON = 0,
  kPHOTON = 1,
  kMUON = 2,
  kPI0 = 3,
  kPROTON = 4,
  kNEUTRON = 5,
  kPION = 6,
  kELECTRONCCQE = 7,
  kELECTRONCCRES = 8,
  kELECTRONCCDIS = 9,
  kELECTRONCCCOH = 10,
  kDEDXPARTICLETYPESIZE = 11
};

class ParticleIDAlg {
public:
  using ShowerCol = std::vector<const rb::Shower*>;

  /// Geometry from the framework's service. With `loadLibs` the eleven reference files of the
  /// detector are read now; an unsupported detector throws "DetectorTypeNotDefined".
  ParticleIDAlg(const fhicl::ParameterSet& pset, onyxdaq::cnv::DetId detId, NuEEnergyAlg* NuEEnergyAlgIn,
                bool loadLibs = true);
  /// Geometry given (framework-free callers and tests).
  ParticleIDAlg(const fhicl::ParameterSet& pset, onyxdaq::cnv::DetId detId, NuEEnergyAlg* NuEEnergyAlgIn,
                bool loadLibs, const geo::GeometryBase& geom);
  ParticleIDAlg(const ParticleIDAlg&) = delete;
  ParticleIDAlg& operator=(const ParticleIDAlg&) = delete;

  void reconfigure(const fhicl::ParameterSet&, onyxdaq::cnv::DetId) {}

  void SetShower(const rb::Shower* vShower, ShowerCol showercol, const art::EventID& evtId);
  double DedxLongLL(DedxParticleType partHyp, const rb::Shower* vShower, ShowerCol showercol,
                    const art::EventID& evtId);
  double DedxTransLL(DedxParticleType partHyp, const rb::Shower* vShower, ShowerCol showercol,
                     const art::EventID& evtId);
  /// The longitudinal log-likelihood with the shower read from its far end (a store of its own).
  double DedxInverseLongLL(DedxParticleType partHyp, const rb::Shower* vShower, ShowerCol showercol,
                           const art::EventID& evtId);
  /// dE/dx of the plane at position pIdx along the current shower, or −1.
  double PlaneLongDedx(unsigned int pIdx);
  /// dE/dx of transverse band tpIdx of the current shower, or −1.
  double PlaneTransDedx(unsigned int tpIdx);

  // Shape variables.
  double GetGapVertexToShowerStart(const rb::Shower* vShower, TVector3 evtVtx, const art::EventID& evtId);
  double PointDoca(TVector3 vtx, TVector3 start, TVector3 stop) const;
  double Pi0Mass(ShowerCol showerCollection, unsigned int iShower, const art::EventID& evtId);
  int Pi0SecondPhoton(ShowerCol showerCollection, unsigned int iShower, const art::EventID& evtId);
  double Radius(ShowerCol showerCollection, unsigned int iShower, const art::EventID& evtId);
  double PlaneRadius(unsigned int pIdx);
  TVector3 PlaneHitXYZ(unsigned int pIdx) const;
  double PlaneCentroid(unsigned int pIdx) const;
  int GetMIPPlanes(const rb::Shower* shower, ShowerCol showercol, const art::EventID& evtId);
  double ShowerAsym() const { return fAsym; }
  TVector3 InertiaXYZ() const { return fIxyz; }

  // The same with the event (its id is what counts).
  void SetShower(const rb::Shower* s, ShowerCol c, const art::Event& e) { SetShower(s, std::move(c), e.id()); }
  double DedxLongLL(DedxParticleType h, const rb::Shower* s, ShowerCol c, const art::Event& e)
  {
    return DedxLongLL(h, s, std::move(c), e.id());
  }
  double DedxTransLL(DedxParticleType h, const rb::Shower* s, ShowerCol c, const art::Event& e)
  {
    return DedxTransLL(h, s, std::move(c), e.id());
  }
  double DedxInverseLongLL(DedxParticleType h, const rb::Shower* s, ShowerCol c, const art::Event& e)
  {
    return DedxInverseLongLL(h, s, std::move(c), e.id());
  }
  double GetGapVertexToShowerStart(const rb::Shower* s, TVector3 v, const art::Event& e)
  {
    return GetGapVertexToShowerStart(s, v, e.id());
  }
  double Pi0Mass(ShowerCol c, unsigned int i, const art::Event& e) { return Pi0Mass(std::move(c), i, e.id()); }
  int Pi0SecondPhoton(ShowerCol c, unsigned int i, const art::Event& e)
  {
    return Pi0SecondPhoton(std::move(c), i, e.id());
  }
  double Radius(ShowerCol c, unsigned int i, const art::Event& e) { return Radius(std::move(c), i, e.id()); }
  int GetMIPPlanes(const rb::Shower* s, ShowerCol c, const art::Event& e) { return GetMIPPlanes(s, std::move(c), e.id()); }

  /// The reference distributions of one hypothesis (tests fill them without files).
  DedxDistribution& Distribution(DedxParticleType h) { return fDedxDistributions[h]; }
  /// Region and energy bins of the current shower (iReg, igev0, igev1, e0, e1).
  int Region() const { return iReg; }
  int EnergyBin0() const { return igev0; }
  int EnergyBin1() const { return igev1; }
  double EnergyDistance0() const { return e0; }
  double EnergyDistance1() const { return e1; }

  /// Log-likelihoods already computed for the current shower, by hypothesis.
  std::map<int, float> fPartLongLL;
  std::map<int, float> fPartTransLL;

private:
  bool LoadDedxHistogramFiles(const fhicl::ParameterSet& pset, onyxdaq::cnv::DetId detId);
  void CalcDetectorXYRegionIndex();
  void CalculateEnergyBinIndex();
  double CalcTrkHitPath(unsigned int plane) const;
  double CalcPlaneLongitudinalDedx(unsigned int plane);
  void CalcPlaneTransverseDedx();
  double BandDedx(unsigned int t);
  double CalcPlaneLongDedxProb(int h, int g, long j, double dedx) const;
  double CalcPlaneTransDedxProb(int h, int g, int t, double dedx) const;
  double CalcInterPlaneDedxProb(int h, unsigned int k, unsigned int plane);
  double CalcInterCellTransDedxProb(int h, unsigned int t);
  double MeanLongLL(int h, bool inverse);
  void CalcAsymIneria();
  TVector3 GetCellNodePos(unsigned int plane1, unsigned int cell1, unsigned int plane2, unsigned int cell2) const;
  /// Energy of hit i of the current shower as the energy calculator gives it.
  double RawCellEnergy(int i) const { return fCellEnergy[i]; }
  /// The same with −5 (no energy) and NaN read as 0.
  double CellEnergy(int i) const;
  double DirZ() const;

  art::EventID eventID;
  double fClosestPi0Mass = -9999;
  std::vector<DedxDistribution> fDedxDistributions;
  const rb::Shower* fShower = nullptr;
  int fShowerID = 0;  // ID of fShower at its set-up
  ShowerCol fShowerCol;
  double fShowerEnergyGev = 0;
  const geo::GeometryBase* fGeom = nullptr;
  NuEEnergyAlg* fNuEEnergyAlg = nullptr;
  std::map<int, double> fDedxLongByPlane;
  std::map<int, double> fDedxTransByPlane;
  std::map<int, std::map<int, int>> fPlaneHits;
  std::map<unsigned int, unsigned int> fMapIdxToGlobalPlane;
  std::map<int, double> fPlaneCentroid;
  std::map<int, double> fTransEnergy, fTransPathLength;
  std::map<int, float> fInverseLongLL;
  std::vector<double> fCellEnergy;  // per hit of the current shower, computed once per set-up
  int fPi0Index = -5;
  int iReg = 0;
  int igev0 = 0, igev1 = 0;
  double e0 = 0, e1 = 0;
  TVector3 fIxyz{0, 0, 0};
  double fAsym = 1.0;
  double fMipRangeHigh = 0.005, fMipRangeLow = 0.0005;
};

}  // namespace slid
