#include "ShowerLID/ParticleIDAlg.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "ShowerLID/NuEEnergyAlg.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace slid {

namespace {

// Hypotheses in index order: key suffix and the header line printed before loading.
struct LibraryEntry {
  const char* suffix;
  const char* header;
};
const LibraryEntry kLibraryEntries[kDEDXPARTICLETYPESIZE] = {
  {"Electron", "---- dE/dx histogram file for electron"},
  {"Photon", "---- dE/dx histogram file for photon"},
  {"Muon", "---- dE/dx histogram file for muon"},
  {"Pi0", "---- dE/dx histogram file for pi0"},
  {"Proton", "---- dE/dx histogram file for proton"},
  {"Neutron", "---- dE/dx histogram file for neutron"},
  {"Pion", "---- dE/dx histogram file for charged pion"},
  {"ElectronCCQE", "---- dE/dx histogram file for nue CCQE"},
  {"ElectronCCRES", "---- dE/dx histogram file for nue CCRes"},
  {"ElectronCCDIS", "---- dE/dx histogram file for nue CC DIS"},
  {"ElectronCCCOH", "---- dE/dx histogram file for nue Coherent"},
};

double Clean(double e) { return (e == -5 || std::isnan(e)) ? 0 : e; }

// Centres of the energy bins.
double BinCentre(int k) { return (kEnergyBins[k] + kEnergyBins[k + 1]) / 2; }

}  // namespace

ParticleIDAlg::ParticleIDAlg(const fhicl::ParameterSet& pset, onyxdaq::cnv::DetId detId, NuEEnergyAlg* NuEEnergyAlgIn,
                             bool loadLibs)
  : ParticleIDAlg(pset, detId, NuEEnergyAlgIn, loadLibs, *art::ServiceHandle<geo::Geometry>())
{
}

ParticleIDAlg::ParticleIDAlg(const fhicl::ParameterSet& pset, onyxdaq::cnv::DetId detId, NuEEnergyAlg* NuEEnergyAlgIn,
                             bool loadLibs, const geo::GeometryBase& geom)
  : fDedxDistributions(kDEDXPARTICLETYPESIZE), fGeom(&geom), fNuEEnergyAlg(NuEEnergyAlgIn)
{
  if (loadLibs) LoadDedxHistogramFiles(pset, detId);
}

bool ParticleIDAlg::LoadDedxHistogramFiles(const fhicl::ParameterSet& pset, onyxdaq::cnv::DetId detId)
{
  const std::string path = util::EnvExpansion(pset.get<std::string>("LibraryPath"));
  pset.get<std::string>("HistFDDedxElectron");
  std::cout << "Loading LID library file from " << path << "\n";
  std::string prefix;
  switch (detId) {
  case onyxdaq::cnv::kFARDET: prefix = "HistFDDedx"; break;
  case onyxdaq::cnv::kNEARDET: prefix = "HistNDDedx"; break;
  case onyxdaq::cnv::kROZI: prefix = "HistROZIDedx"; break;
  default:
    throw cet::exception("DetectorTypeNotDefined")
      << "Detector type " << static_cast<int>(detId)
      << " not recognized.  See cascade_likelihood_assembler_module for list of defined algorithms.  "
      << "Only onyxdaq::cnv::DetId::kNEARDET, kFARDET, kROZI defined.";
  }
  for (int i = 0; i < kDEDXPARTICLETYPESIZE; ++i) {
    if (i == kELECTRONCCRES && detId == onyxdaq::cnv::kNEARDET)
      std::cout << "---- dE/dx histogram file for nue CC Res\n";
    else
      std::cout << kLibraryEntries[i].header << "\n";
    fDedxDistributions[i].Initialize(pset, prefix + kLibraryEntries[i].suffix);
  }
  return true;
}

double ParticleIDAlg::CellEnergy(int i) const { return Clean(fCellEnergy[i]); }

double ParticleIDAlg::DirZ() const
{
  // A shower perpendicular to the beam would divide by zero in the depth scaling.
  return std::max(std::fabs(fShower->Dir().Z()), 1e-6);
}

void ParticleIDAlg::SetShower(const rb::Shower* vShower, ShowerCol showercol, const art::EventID& evtId)
{
  // The stored shower may belong to an event already gone: compare its ID as kept, never through it.
  const bool same = fShower && evtId == eventID && fShowerID == vShower->ID() && showercol == fShowerCol;
  if (same) return;

  fShower = vShower;
  fShowerID = vShower->ID();
  fShowerCol = std::move(showercol);
  eventID = evtId;
  fMapIdxToGlobalPlane.clear();
  fDedxLongByPlane.clear();
  fDedxTransByPlane.clear();
  fPartLongLL.clear();
  fPartTransLL.clear();
  fInverseLongLL.clear();
  fTransEnergy.clear();
  fTransPathLength.clear();
  fPlaneHits.clear();
  fPlaneCentroid.clear();
  fPi0Index = -5;
  fIxyz = TVector3(0, 0, 0);
  fAsym = 1;

  fShowerEnergyGev = fNuEEnergyAlg->ShowerEnergy(fShower, fShowerCol, eventID);
  if (!(fShowerEnergyGev >= 1e-10)) fShowerEnergyGev = 0;

  const unsigned int n = fShower->NCell();
  fCellEnergy.assign(n, 0);
  for (unsigned int i = 0; i < n; ++i)
    fCellEnergy[i] = fNuEEnergyAlg->CellEnergy(fShower, fShowerCol, static_cast<int>(i), eventID);

  // A shower without hits has no plane range: it keeps the empty set-up.
  if (n > 0) {
    for (unsigned int p = fShower->MinPlane(); p <= fShower->MaxPlane(); ++p) fPlaneHits[p];
    for (unsigned int i = 0; i < n; ++i) {
      const auto hit = fShower->Cell(i);
      fPlaneHits[hit->Plane()][hit->Cell()] = static_cast<int>(i);
    }
  }

  unsigned int k = 0;
  if (fShower->Dir().Z() >= 0)
    for (const auto& [plane, cells] : fPlaneHits) fMapIdxToGlobalPlane[k++] = plane;
  else
    for (auto it = fPlaneHits.rbegin(); it != fPlaneHits.rend(); ++it) fMapIdxToGlobalPlane[k++] = it->first;

  for (const auto& [plane, cells] : fPlaneHits) {
    double sum = 0, moment = 0;
    for (const auto& [cell, i] : cells) {
      const double e = CellEnergy(i);
      sum += e;
      moment += (cell + 0.5) * e;
    }
    fPlaneCentroid[plane] = sum > 1e-5 ? moment / sum : -999;
  }

  CalcDetectorXYRegionIndex();
  CalculateEnergyBinIndex();
  CalcAsymIneria();
}

void ParticleIDAlg::CalcDetectorXYRegionIndex()
{
  const double x = (fShower->Start().X() + fShower->Stop().X()) / 2;
  const double y = (fShower->Start().Y() + fShower->Stop().Y()) / 2;
  iReg = 0;
  if (x >= 0 && y >= 0) iReg = 0;
  if (x >= 0 && y < 0) iReg = 1;
  if (x < 0 && y >= 0) iReg = 2;
  if (x <= 0 && y <= 0) iReg = 3;
}

void ParticleIDAlg::CalculateEnergyBinIndex()
{
  const double E = fShowerEnergyGev;
  if (E > BinCentre(kNumEnergyBin - 1)) {
    igev0 = igev1 = kNumEnergyBin - 1;
  } else if (E < BinCentre(0)) {
    igev0 = igev1 = 0;
  } else {
    for (int k = 0; k < kNumEnergyBin; ++k) {
      if (E == BinCentre(k)) {
        igev0 = igev1 = k;
        break;
      }
      if (k + 1 < kNumEnergyBin && BinCentre(k) < E && E < BinCentre(k + 1)) {
        igev0 = k;
        igev1 = k + 1;
        break;
      }
    }
  }
  e0 = E - BinCentre(igev0);
  e1 = BinCentre(igev1) - E;
}

double ParticleIDAlg::CalcTrkHitPath(unsigned int plane) const
{
  const double trklength = (fShower->Start() - fShower->Stop()).Mag();
  const double cellDepth = 2 * fGeom->Plane(plane)->Cell(0)->HalfD();
  const double dz = std::fabs(fShower->Dir().Z());
  if (dz < 1e-6 || fPlaneHits.size() == 1) return trklength;
  return fShower->Dir().Mag() / dz * cellDepth;
}

double ParticleIDAlg::CalcPlaneLongitudinalDedx(unsigned int plane)
{
  const auto cached = fDedxLongByPlane.find(plane);
  if (cached != fDedxLongByPlane.end()) return cached->second;
  double energy = 0;
  for (const auto& [cell, i] : fPlaneHits.at(plane)) energy += CellEnergy(i);
  energy /= fNuEEnergyAlg->ECorrMC(energy);
  const double path = CalcTrkHitPath(plane);
  const double dedx = path > 0 ? energy / path : 0;
  fDedxLongByPlane[plane] = dedx;
  return dedx;
}

void ParticleIDAlg::CalcPlaneTransverseDedx()
{
  const double d = std::fabs(fShower->Dir().Z()) > 1e-6 ? std::fabs(fShower->Dir().Z()) : 1;
  for (int t = 0; t < kNumTransversePlane; ++t) {
    fTransEnergy[t] = 0;
    fTransPathLength[t] = 0;
  }
  for (const auto& [plane, cells] : fPlaneHits) {
    const double centroid = fPlaneCentroid.at(plane);
    if (cells.empty() || centroid == -999) continue;
    const int ncells = static_cast<int>(fGeom->Plane(plane)->Ncells());
    const int truncated = static_cast<int>(centroid);
    const int meanCell = std::clamp(truncated, 0, ncells - 1);
    const double wm = centroid - truncated;
    const double wp = 1 - wm;
    const double path = CalcTrkHitPath(plane);
    // Adds the hits of cells [from, to] with fractions at the two end cells.
    auto add = [&](int t, int lowCell, int highCell, double pfLow, double pfHigh) {
      const int from = std::min(lowCell, highCell), to = std::max(lowCell, highCell);
      for (const auto& [cell, i] : cells) {
        if (cell < from || cell > to) continue;
        const double e = CellEnergy(i);
        if (cell == lowCell)
          fTransEnergy[t] += e * pfLow;
        else if (cell == highCell)
          fTransEnergy[t] += e * pfHigh;
        else
          fTransEnergy[t] += e;
      }
      fTransPathLength[t] += path;
    };
    for (int t = 0; t < kNumTransversePlane; ++t) {
      const double dph = (t + 1) / d + wm, dpl = t / d + wm;
      if (meanCell + std::floor(dph) < ncells)
        add(t, meanCell + static_cast<int>(std::floor(dpl)), meanCell + static_cast<int>(std::floor(dph)),
            std::floor(dpl) + 1 - dpl, dph - std::floor(dph));
      const double dmh = (t + 1) / d + wp, dml = t / d + wp;
      if (meanCell - std::floor(dmh) >= 0)
        add(t, meanCell - static_cast<int>(std::floor(dml)), meanCell - static_cast<int>(std::floor(dmh)),
            std::floor(dml) + 1 - dml, dmh - std::floor(dmh));
    }
  }
  for (int t = 0; t < kNumTransversePlane; ++t) {
    fTransPathLength[t] /= 2;
    fDedxTransByPlane[t] = fTransPathLength[t] > 1e-5 ? fTransEnergy[t] / fTransPathLength[t] : -1;
  }
}

double ParticleIDAlg::BandDedx(unsigned int t)
{
  if (fDedxTransByPlane.empty()) CalcPlaneTransverseDedx();
  return fDedxTransByPlane.at(static_cast<int>(t));
}

namespace {

double Probability(const TH1D* h, double dedx)
{
  if (!h || h->GetEntries() < 1) return 0;
  return std::max(h->Interpolate(dedx), 1e-4) * h->GetNbinsX() / h->GetEntries();
}

}  // namespace

double ParticleIDAlg::CalcPlaneLongDedxProb(int h, int g, long j, double dedx) const
{
  if (iReg < 0 || iReg >= kNumXYRegion || g < 0 || g >= kNumEnergyBin || j < 0 || j >= kNumLongitudinalPlane) return 1;
  return Probability(fDedxDistributions[h].GetLongitudinalPlaneHitDedxHist(iReg, g, static_cast<int>(j)), dedx);
}

double ParticleIDAlg::CalcPlaneTransDedxProb(int h, int g, int t, double dedx) const
{
  if (iReg < 0 || iReg >= kNumXYRegion || g < 0 || g >= kNumEnergyBin || t < 0 || t >= kNumTransversePlane) return 1;
  return Probability(fDedxDistributions[h].GetTransversePlaneCellDedxHist(iReg, g, t), dedx);
}

double ParticleIDAlg::CalcInterPlaneDedxProb(int h, unsigned int k, unsigned int plane)
{
  const double dedx = CalcPlaneLongitudinalDedx(plane);
  // Positions beyond the table read probability 1; the cap keeps the index finite.
  const double s = std::min(k / DirZ(), 1e6);
  const long j0 = static_cast<long>(std::floor(s)), j1 = j0 + 1;
  const double r0 = s - j0, r1 = 1 - r0;
  const double probe0 = r1 * CalcPlaneLongDedxProb(h, igev0, j0, dedx) + r0 * CalcPlaneLongDedxProb(h, igev0, j1, dedx);
  if (igev0 == igev1) return probe0;
  const double probe1 = r1 * CalcPlaneLongDedxProb(h, igev1, j0, dedx) + r0 * CalcPlaneLongDedxProb(h, igev1, j1, dedx);
  return (e1 * probe0 + e0 * probe1) / (e0 + e1);
}

double ParticleIDAlg::CalcInterCellTransDedxProb(int h, unsigned int t)
{
  const double dedx = BandDedx(t);
  const double probe0 = CalcPlaneTransDedxProb(h, igev0, static_cast<int>(t), dedx);
  if (igev0 == igev1) return probe0;
  const double probe1 = CalcPlaneTransDedxProb(h, igev1, static_cast<int>(t), dedx);
  return (e1 * probe0 + e0 * probe1) / (e0 + e1);
}

double ParticleIDAlg::MeanLongLL(int h, bool inverse)
{
  const std::size_t n = fMapIdxToGlobalPlane.size();
  double sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned int plane = fMapIdxToGlobalPlane.at(static_cast<unsigned int>(inverse ? n - 1 - k : k));
    sum += std::log(std::max(CalcInterPlaneDedxProb(h, static_cast<unsigned int>(k), plane), 1e-4));
  }
  if (n > 0) sum /= static_cast<double>(n);
  return std::clamp(sum, -999.0, 999.0);
}

double ParticleIDAlg::DedxLongLL(DedxParticleType partHyp, const rb::Shower* vShower, ShowerCol showercol,
                                 const art::EventID& evtId)
{
  SetShower(vShower, std::move(showercol), evtId);
  const auto stored = fPartLongLL.find(partHyp);
  if (stored != fPartLongLL.end()) return stored->second;
  const double ll = MeanLongLL(partHyp, false);
  fPartLongLL[partHyp] = static_cast<float>(ll);
  return ll;
}

double ParticleIDAlg::DedxInverseLongLL(DedxParticleType partHyp, const rb::Shower* vShower, ShowerCol showercol,
                                        const art::EventID& evtId)
{
  SetShower(vShower, std::move(showercol), evtId);
  const auto stored = fInverseLongLL.find(partHyp);
  if (stored != fInverseLongLL.end()) return stored->second;
  const double ll = MeanLongLL(partHyp, true);
  fInverseLongLL[partHyp] = static_cast<float>(ll);
  return ll;
}

double ParticleIDAlg::DedxTransLL(DedxParticleType partHyp, const rb::Shower* vShower, ShowerCol showercol,
                                  const art::EventID& evtId)
{
  SetShower(vShower, std::move(showercol), evtId);
  const auto stored = fPartTransLL.find(partHyp);
  if (stored != fPartTransLL.end()) return stored->second;
  double sum = 0;
  int count = 0;
  for (unsigned int t = 0; t < static_cast<unsigned int>(kNumTransversePlane); ++t) {
    if (BandDedx(t) < -0.5) continue;
    sum += std::log(std::max(CalcInterCellTransDedxProb(partHyp, t), 1e-4));
    ++count;
  }
  if (count > 0) sum /= count;
  const double ll = std::clamp(sum, -999.0, 999.0);
  fPartTransLL[partHyp] = static_cast<float>(ll);
  return ll;
}

double ParticleIDAlg::PlaneLongDedx(unsigned int pIdx)
{
  const auto it = fMapIdxToGlobalPlane.find(pIdx);
  if (it == fMapIdxToGlobalPlane.end()) {
    std::cout << "Requested longitudinal plane index not found, returning dedx=-1\n";
    return -1;
  }
  return CalcPlaneLongitudinalDedx(it->second);
}

double ParticleIDAlg::PlaneTransDedx(unsigned int tpIdx)
{
  if (tpIdx >= static_cast<unsigned int>(kNumTransversePlane)) {
    std::cout << "Requested transverse plane index exceeds valid range, maximum plane is: " << kNumTransversePlane
              << ", returning dedx=-1\n";
    return -1;
  }
  if (!fShower) return -1;
  return BandDedx(tpIdx);
}

// ---- Shape variables ----

double ParticleIDAlg::PointDoca(TVector3 vtx, TVector3 start, TVector3 stop) const
{
  const double denorm = (start - stop).Mag();
  if (denorm < 1e-5) return (vtx - start).Mag();
  return (vtx - start).Cross(vtx - stop).Mag() / denorm;
}

double ParticleIDAlg::GetGapVertexToShowerStart(const rb::Shower* vShower, TVector3 evtVtx, const art::EventID&)
{
  const double vtxDoca = PointDoca(evtVtx, vShower->Start(), vShower->Stop());
  const double vtxToStart = (evtVtx - vShower->Start()).Mag();
  const double along2 = vtxToStart * vtxToStart - vtxDoca * vtxDoca;
  if (along2 < 0) return vtxDoca;
  const double vtxIntToStart = std::sqrt(along2);
  return vtxIntToStart < vtxDoca ? vtxDoca : vtxIntToStart;
}

double ParticleIDAlg::Pi0Mass(ShowerCol showerCollection, unsigned int iShower, const art::EventID& evtId)
{
  fClosestPi0Mass = -999;
  const rb::Shower* shower = showerCollection.at(iShower);
  SetShower(shower, showerCollection, evtId);
  auto energy = [&](const rb::Shower* s) {
    const double e = fNuEEnergyAlg->ShowerEnergy(s, showerCollection, evtId);
    return e >= 1e-10 ? e : 0.0;
  };
  const double E = energy(shower);
  const TVector3 p = E * shower->Dir();
  for (std::size_t j = 0; j < showerCollection.size(); ++j) {
    if (j == iShower) continue;
    const double Ej = energy(showerCollection[j]);
    const TVector3 pj = Ej * showerCollection[j]->Dir();
    const double m2 = (E + Ej) * (E + Ej) - (p + pj).Mag2();
    const double m = m2 < 0 ? -std::sqrt(-m2) : std::sqrt(m2);
    if (std::fabs(fClosestPi0Mass - 0.15) > std::fabs(m - 0.15)) {
      fClosestPi0Mass = m;
      fPi0Index = static_cast<int>(j);
    }
  }
  if (fClosestPi0Mass < 0) fClosestPi0Mass = 0;
  return fClosestPi0Mass;
}

int ParticleIDAlg::Pi0SecondPhoton(ShowerCol showerCollection, unsigned int iShower, const art::EventID& evtId)
{
  if (!fShower) Pi0Mass(std::move(showerCollection), iShower, evtId);
  return fPi0Index;
}

namespace {

// Squared distance between the shower axis and the cell's readout line.
double CellDistance(const geo::GeometryBase& geom, const rb::CellHit& hit, const TVector3& start, const TVector3& dir)
{
  TVector3 centre;
  geom.Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(centre);
  const TVector3 axis = hit.View() == geo::kX ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
  return std::sqrt(geo::ClosestApproach(start, start + dir, centre, centre + axis, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

double ParticleIDAlg::Radius(ShowerCol showerCollection, unsigned int iShower, const art::EventID& evtId)
{
  const rb::Shower* shower = showerCollection.at(iShower);
  SetShower(shower, showerCollection, evtId);
  double rad = 0, gev = 0;
  for (unsigned int i = 0; i < fShower->NCell(); ++i) {
    const double e = RawCellEnergy(static_cast<int>(i));
    rad += CellDistance(*fGeom, *fShower->Cell(i), fShower->Start(), fShower->Dir()) * e;
    gev += e;
  }
  return gev > 0.001 ? rad / gev : rad;
}

double ParticleIDAlg::PlaneRadius(unsigned int pIdx)
{
  const auto it = fMapIdxToGlobalPlane.find(pIdx);
  if (it == fMapIdxToGlobalPlane.end()) return -1;
  double rad = 0, gev = 0;
  for (const auto& [cell, i] : fPlaneHits.at(it->second)) {
    const double e = RawCellEnergy(i);
    rad += CellDistance(*fGeom, *fShower->Cell(i), fShower->Start(), fShower->Dir()) * e;
    gev += e;
  }
  return gev > 0.001 ? rad / gev : rad;
}

TVector3 ParticleIDAlg::PlaneHitXYZ(unsigned int pIdx) const
{
  const auto it = fMapIdxToGlobalPlane.find(pIdx);
  if (it == fMapIdxToGlobalPlane.end()) return TVector3(0, 0, 0);
  TVector3 centre;
  fGeom->Plane(it->second)->Cell(0)->GetCenter(centre);
  const double z = centre.Z();
  const TVector3 start = fShower->Start(), dir = fShower->Dir();
  if (std::fabs(dir.Z()) > 1e-4)
    return TVector3(start.X() + dir.X() / dir.Z() * (z - start.Z()), start.Y() + dir.Y() / dir.Z() * (z - start.Z()), z);
  const TVector3 stop = fShower->Stop();
  return TVector3((start.X() + stop.X()) / 2, (start.Y() + stop.Y()) / 2, z);
}

double ParticleIDAlg::PlaneCentroid(unsigned int pIdx) const
{
  const auto it = fMapIdxToGlobalPlane.find(pIdx);
  if (it == fMapIdxToGlobalPlane.end()) return 9999;
  const auto c = fPlaneCentroid.find(static_cast<int>(it->second));
  return c == fPlaneCentroid.end() ? 9999 : c->second;
}

TVector3 ParticleIDAlg::GetCellNodePos(unsigned int plane1, unsigned int cell1, unsigned int plane2,
                                       unsigned int cell2) const
{
  const geo::PlaneGeo* p1 = fGeom->Plane(plane1);
  const geo::PlaneGeo* p2 = fGeom->Plane(plane2);
  if (p1->View() == p2->View()) return TVector3(-9999, -9999, -9999);
  TVector3 c1, c2;
  p1->Cell(cell1)->GetCenter(c1);
  p2->Cell(cell2)->GetCenter(c2);
  const TVector3& cx = p1->View() == geo::kX ? c1 : c2;
  const TVector3& cy = p1->View() == geo::kX ? c2 : c1;
  return TVector3(cx.X(), cy.Y(), (c1.Z() + c2.Z()) / 2);
}

void ParticleIDAlg::CalcAsymIneria()
{
  double I11 = 0, I12 = 0, I21 = 0, I22 = 0;
  for (std::size_t k = 0; k + 1 < fMapIdxToGlobalPlane.size(); ++k) {
    const unsigned int plane1 = fMapIdxToGlobalPlane.at(static_cast<unsigned int>(k));
    const unsigned int plane2 = fMapIdxToGlobalPlane.at(static_cast<unsigned int>(k + 1));
    const auto& hits1 = fPlaneHits.at(plane1);
    const auto& hits2 = fPlaneHits.at(plane2);
    if (hits1.empty() || hits2.empty() || fGeom->Plane(plane1)->View() == fGeom->Plane(plane2)->View()) continue;
    const TVector3 core = PlaneHitXYZ(static_cast<unsigned int>(k));
    for (const auto& [cell1, a] : hits1)
      for (const auto& [cell2, b] : hits2) {
        const TVector3 node = GetCellNodePos(plane1, cell1, plane2, cell2);
        const double x = node.X() - core.X(), y = node.Y() - core.Y();
        const double w = RawCellEnergy(a) + RawCellEnergy(b);
        I11 += w * y * y;
        I12 -= w * x * y;
        I21 -= w * x * y;
        I22 += w * x * x;
      }
  }
  const double T = I11 + I22, D = I11 * I22 - I12 * I21;
  // Rounding can make the discriminant slightly negative for a round distribution.
  const double root = std::sqrt(std::max(0.0, T * T - 4 * D));
  const double Ixx = (T + root) / 2, Iyy = (T - root) / 2;
  fAsym = std::fabs(Ixx + Iyy) > 1e-10 ? (Ixx - Iyy) / (Ixx + Iyy) : 1;
  fIxyz = TVector3(Ixx, Iyy, 0);
}

int ParticleIDAlg::GetMIPPlanes(const rb::Shower* shower, ShowerCol showercol, const art::EventID& evtId)
{
  if (!shower) return 0;
  SetShower(shower, std::move(showercol), evtId);
  const std::size_t nPlanes = std::min<std::size_t>(fPlaneHits.size(), 20);
  int count = 0;
  std::size_t seen = 0;
  for (auto it = fPlaneHits.begin(); it != fPlaneHits.end() && seen < nPlanes; ++it, ++seen) {
    const double dedx = CalcPlaneLongitudinalDedx(it->first);
    if (fMipRangeLow <= dedx && dedx <= fMipRangeHigh) ++count;
  }
  return count;
}

}  // namespace slid
