#include "ShowerLID/NuEEnergyAlg.h"

#include <algorithm>
#include <cmath>

#include "CalibrationUtil/GetXYZD.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace slid {

NuEEnergyAlg::NuEEnergyAlg(const fhicl::ParameterSet& pset)
  : NuEEnergyAlg(pset, *art::ServiceHandle<geo::Geometry>(), [](const rb::CellHit& h, double w) {
      return art::ServiceHandle<calib::Calibrator>()->MakeRecoHit(h, w);
    })
{
}

NuEEnergyAlg::NuEEnergyAlg(const fhicl::ParameterSet& pset, const geo::GeometryBase& geom, Calibration calibrate)
  : fGeom(&geom), fCalibrate(std::move(calibrate))
{
  reconfigure(pset);
  mf::LogInfo("NuEEnergyAlg") << " NuEEnergyAlg::NuEEnergyAlg()\n";
  fMapIsFilled = false;
  fEvtId = art::EventID(999, 999, 999);
}

void NuEEnergyAlg::reconfigure(const fhicl::ParameterSet& pset)
{
  fCorAbsCell = pset.get<bool>("CorAbsCell");
  fUseStdCellE = pset.get<bool>("UseStdCellE");
  fCorDataCell = pset.get<bool>("CorDataCell");
  fUseUncalibHits = pset.get<bool>("UseUncalibHits");
  fPEThreshold = pset.get<float>("PEThreshold");
}

double NuEEnergyAlg::CellADCToGeV(double d, geo::View_t view)
{
  if (view == geo::kX)
    return 34909.7 * std::exp(-0.00267297 * d) + 4085.74 -
           16244.2 * std::exp(3.93281e-05 * d * d - 0.0314363 * d - 1.49793e-08 * d * d * d);
  if (view == geo::kY)
    return 35038.4 * std::exp(-0.00268025 * d) + 4093.47 -
           17428 * std::exp(3.8687e-05 * d * d - 0.0308694 * d - 1.48737e-08 * d * d * d);
  return 4080.5;
}

double NuEEnergyAlg::CellEDataMC(double cellE, double w, geo::View_t view)
{
  double f = 1;
  if (cellE > 0 && w > 0 && (view == geo::kX || view == geo::kY)) f = 0.000573526 * w + 0.707772;
  return f < 0.0001 ? 1 : f;
}

double NuEEnergyAlg::ECorrMC(double) const { return fCorAbsCell ? 0.568142 : 0.562343; }

void NuEEnergyAlg::ClearVars(const art::EventID& evtId)
{
  fHitShowerMap.clear();
  fShowerCol.clear();
  fMapIsFilled = false;
  fEvtId = evtId;
}

bool NuEEnergyAlg::MapFilled(const ShowerCol& col)
{
  if (!fMapIsFilled) return false;
  bool stale = fShowerCol.size() != col.size();
  for (std::size_t i = 0; !stale && i < col.size(); ++i) {
    if (fShowerCol[i] == col[i]) continue;
    const rb::Shower& a = *fShowerCol[i];
    const rb::Shower& b = *col[i];
    stale = a.NCell() != b.NCell() || a.Dir() != b.Dir() || a.Start() != b.Start();
    break;  // only the first differing position is compared
  }
  if (stale) {
    fHitShowerMap.clear();
    fShowerCol.clear();
    fMapIsFilled = false;
  }
  return fMapIsFilled;
}

void NuEEnergyAlg::GetHitShowerMap(const ShowerCol& col)
{
  if (MapFilled(col)) return;
  fHitShowerMap.clear();
  for (std::size_t i = 0; i < col.size(); ++i) {
    const art::PtrVector<rb::CellHit> a = col[i]->AllCells();
    for (std::size_t j = i + 1; j < col.size(); ++j) {
      const art::PtrVector<rb::CellHit> b = col[j]->AllCells();
      for (std::size_t ia = 0; ia < a.size(); ++ia)
        for (std::size_t ib = 0; ib < b.size(); ++ib)
          if (a[ia] == b[ib]) {
            auto& m = fHitShowerMap[a[ia]->Channel()];
            m[int(i)] = int(ia);
            m[int(j)] = int(ib);
          }
    }
  }
  fShowerCol = col;
  fMapIsFilled = true;
}

double NuEEnergyAlg::ReadoutDistance(const rb::CellHit& hit, double w) const
{
  double xyzd[4];
  calib::GetXYZD(*fGeom, hit.PlaneCellPair(), w, xyzd);
  return xyzd[3];
}

double NuEEnergyAlg::InCellW(const rb::Shower& shower, const rb::CellHit& hit) const
{
  if (hit.View() == shower.View()) return 0;
  double c[3];
  fGeom->Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(c);
  const TVector3 start = shower.Start(), dir = shower.Dir();
  // A shower across the planes (|dir.z| ~ 0) has no line position at another z: its start's, as in
  // VertexEnergy.
  if (std::fabs(dir.Z()) < 1e-6) return hit.View() == geo::kX ? start.Y() : start.X();
  const double t = (c[2] - start.Z()) / dir.Z();
  return hit.View() == geo::kX ? start.Y() + dir.Y() * t : start.X() + dir.X() * t;
}

std::pair<double, double> NuEEnergyAlg::MeanXY(const rb::Cluster& slice) const
{
  double m[2] = {0, 0}, sum[2] = {0, 0};
  for (unsigned int i = 0; i < slice.NCell(); ++i) {
    const art::Ptr<rb::CellHit> h = slice.Cell(i);
    const geo::PlaneGeo& plane = *fGeom->Plane(h->Plane());
    double c[3];
    plane.Cell(h->Cell())->GetCenter(c);
    const int v = plane.View() == geo::kX ? 0 : 1;
    const double w = slice.Weight(i) * h->PE();
    m[v] += c[v] * w;
    sum[v] += w;
  }
  return {sum[0] != 0 ? m[0] / sum[0] : 0, sum[1] != 0 ? m[1] / sum[1] : 0};
}

double NuEEnergyAlg::HitGeV(const rb::CellHit& hit, double w, bool* calibrated) const
{
  const rb::RecoHit rh = fCalibrate(hit, w);
  if (rh.IsCalibrated()) return rh.GeV();
  if (calibrated) *calibrated = false;
  if (!fUseUncalibHits) return 0;
  return hit.ADC() / CellADCToGeV(std::max(ReadoutDistance(hit, w), 0.0), hit.View());
}

double NuEEnergyAlg::NonStdCellEnergy(const rb::CellHit* hit, const int& detid, const double& readoutD, const double&,
                                      const double& norm, const double& weight) const
{
  if (detid == 2 && fCorAbsCell) {
    const double response =
        hit->View() == geo::kX || hit->View() == geo::kY ? CellADCToGeV(std::max(readoutD, 0.0), hit->View()) : 1;
    return hit->ADC(0) * weight / response;
  }
  return hit->PE() * weight / norm;
}

double NuEEnergyAlg::CellEnergy(const rb::Shower* shower, ShowerCol col, const int& index, const art::EventID& evtId,
                                bool* calibrated)
{
  const art::Ptr<rb::CellHit> cHit = shower->Cell(unsigned(index));
  if (fEvtId != evtId) ClearVars(evtId);
  if (calibrated) *calibrated = true;
  const double w = InCellW(*shower, *cHit);
  const double readoutD = ReadoutDistance(*cHit, w);
  const int detid = int(fGeom->DetId());

  const rb::RecoHit own = fCalibrate(*cHit, w);
  double cellgev = 0;
  if (own.IsCalibrated())
    cellgev = own.GeV();
  else {
    if (fUseUncalibHits) cellgev = cHit->ADC() / CellADCToGeV(std::max(readoutD, 0.0), cHit->View());
    if (calibrated) *calibrated = false;
  }
  const double weight = shower->Weight(unsigned(index));
  double norm = 1;
  if (cellgev != 0) norm = cHit->PE() / cellgev;

  GetHitShowerMap(col);
  if (weight != 1) {
    const auto it = fHitShowerMap.find(cHit->Channel());
    if (it != fHitShowerMap.end()) {
      norm = 0;
      for (const auto& [s, c] : it->second) {
        const rb::Shower* sh = fShowerCol[std::size_t(s)];
        const art::Ptr<rb::CellHit> h = sh->Cell(unsigned(c));
        const double es = HitGeV(*h, InCellW(*sh, *h), nullptr);
        if (es > 0) norm += sh->Weight(unsigned(c)) / (es / cHit->PE());
      }
    }
    else
      norm = 0;
    // No other shower holds the hit (or none of the sharing hits has energy): the hit's own
    // energy times its weight.
    if (norm <= 0) {
      if (fUseStdCellE) return own.IsCalibrated() ? own.GeV() * weight : 0;
      if (!(detid == 2 && fCorAbsCell)) return cellgev * weight;
    }
  }
  if (!fUseStdCellE) return NonStdCellEnergy(cHit.get(), detid, readoutD, w, norm, weight);
  if (!own.IsCalibrated()) {
    if (calibrated) *calibrated = false;
    return 0;
  }
  // The calibrated energy times the hit's weight in this shower: shares sum to the hit's energy.
  return own.GeV() * weight;
}

double NuEEnergyAlg::ShowerDepEnergy(const rb::Shower* shower, ShowerCol col, const art::EventID& evtId)
{
  if (fEvtId != evtId) ClearVars(evtId);
  double e = 0;
  for (int i = 0; i < int(shower->NCell()); ++i) e += CellEnergy(shower, col, i, evtId, nullptr);
  return e;
}

double NuEEnergyAlg::ShowerEnergy(const rb::Shower* shower, ShowerCol col, const art::EventID& evtId)
{
  const double dep = ShowerDepEnergy(shower, col, evtId);
  const double ecor = ECorrMC(dep);
  const TVector3 start = shower->Start(), stop = shower->Stop();
  const double x = 0.5 * (start.X() + stop.X()), y = 0.5 * (start.Y() + stop.Y());
  const double poscor = fCorAbsCell ? 1 + 6.28813e-05 * x + 6.15165e-05 * y : 1 + 0.000104866 * x + 6.40668e-05 * y;
  return dep / (ecor * poscor);
}

double NuEEnergyAlg::ShowerSumEnergy(ShowerCol col, const art::EventID& evtId)
{
  double e = 0;
  for (const rb::Shower* s : col) e += ShowerEnergy(s, col, evtId);
  return e;
}

double NuEEnergyAlg::HadronicDepEnergy(ShowerCol col, const rb::Cluster* slice, const int& e, const art::EventID& evtId)
{
  if (fEvtId != evtId) ClearVars(evtId);
  rb::Cluster rest = *slice;
  const auto [meanx, meany] = MeanXY(*slice);
  double had = 0;
  for (std::size_t i = 0; i < col.size(); ++i) {
    for (unsigned int h = 0; h < col[i]->NCell(); ++h) rest.RemoveHit(col[i]->Cell(h));
    if (int(i) != e) had += ShowerDepEnergy(col[i], col, evtId);
  }
  for (unsigned int i = 0; i < rest.NCell(); ++i) {
    const art::Ptr<rb::CellHit> h = rest.Cell(i);
    if (h->PE() < fPEThreshold) continue;
    const double w = h->View() == geo::kX ? meany : meanx;
    const rb::RecoHit rh = fCalibrate(*h, w);
    if (rh.IsCalibrated())
      had += rh.GeV();
    else if (fUseUncalibHits) {
      const geo::View_t view = fGeom->Plane(h->Plane())->View();
      had += h->ADC(0) / CellADCToGeV(std::max(ReadoutDistance(*h, w), 0.0), view);
    }
  }
  return had;
}

double NuEEnergyAlg::HadronicEnergy(ShowerCol col, const rb::Cluster* slice, const int& e, const art::EventID& evtId)
{
  const double x = HadronicDepEnergy(col, slice, e, evtId);
  if (x <= 0) return 0;
  return x / (0.400599 - 5.08688 * std::exp(-10.793 * x + 11.7127 * x * x - 10.1452 * x * x * x) +
              4.71995 * std::exp(-10.2536 * x + 9.81034 * x * x - 4.22648 * x * x * x));
}

double NuEEnergyAlg::NuEEnergy(ShowerCol col, const rb::Cluster* slice, const int& e, const art::EventID& evtId)
{
  return ShowerEnergy(col.at(std::size_t(e)), col, evtId) + HadronicEnergy(col, slice, e, evtId);
}

double NuEEnergyAlg::VertexEnergy(const rb::Shower* shower, ShowerCol col, const rb::Vertex* vertex,
                                  const rb::Cluster* slice, const art::EventID& evtId)
{
  if (fEvtId != evtId) ClearVars(evtId);
  const TVector3 start = shower->Start(), dir = shower->Dir();
  int vtxPlane = -1;
  const double trials[4][2] = {{0, 0}, {-2, 0}, {0, -2}, {-2, -2}};
  for (const auto& t : trials) {
    const double x = vertex->GetX() + t[0], y = vertex->GetY() + t[1], z = vertex->GetZ();
    const auto id = fGeom->CellId(x, y, z, 0, 0, 1, -1);
    if (id) {
      vtxPlane = fGeom->getPlaneID(id);
      break;
    }
  }
  if (vtxPlane < 0) vtxPlane = int(slice->MinPlane());
  int startPlane = int(shower->MinPlane()), stopPlane = int(shower->MaxPlane());
  if (std::abs(stopPlane - vtxPlane) < std::abs(startPlane - vtxPlane)) std::swap(startPlane, stopPlane);
  const int minPlane = std::min(startPlane, stopPlane), maxPlane = std::max(startPlane, stopPlane);
  const bool backward = stopPlane < startPlane;

  rb::Cluster lesser = slice->Exclude(shower);
  for (unsigned int i = lesser.NCell(); i-- > 0;) {
    const art::Ptr<rb::CellHit> h = lesser.Cell(i);
    bool inShower = false;
    for (const rb::Shower* s : col)
      for (unsigned int k = 0; !inShower && k < s->NCell(); ++k) inShower = *s->Cell(k) == *h;
    if (!inShower && h->PE() <= fPEThreshold) lesser.RemoveHit(i);
  }

  const int detid = int(fGeom->DetId());
  double vtxE = 0;
  for (unsigned int i = 0; i < lesser.NCell(); ++i) {
    const art::Ptr<rb::CellHit> h = lesser.Cell(i);
    const int plane = int(h->Plane());
    const int dPlane = backward ? startPlane - plane : plane - startPlane;
    if (!((dPlane >= -8 && dPlane <= -1) || (dPlane <= 7 && plane >= minPlane && plane <= maxPlane))) continue;
    const geo::CellGeo* cell = fGeom->Plane(h->Plane())->Cell(h->Cell());
    double c[3];
    cell->GetCenter(c);
    // A shower across the planes (|dir.z| ~ 0) has no line position at another z: its start's.
    double w;
    if (std::fabs(dir.Z()) < 1e-6)
      w = h->View() == geo::kY ? start.X() : start.Y();
    else
      w = h->View() == geo::kY ? start.X() + (c[2] - start.Z()) * dir.X() / dir.Z()
                               : start.Y() + (c[2] - start.Z()) * dir.Y() / dir.Z();
    if (fUseStdCellE) {
      const rb::RecoHit rh = fCalibrate(*h, w);
      if (rh.IsCalibrated()) vtxE += rh.GeV();
    }
    else if (fUseUncalibHits) {
      const double readoutD = fGeom->DistToElectronics(w, *cell);
      const rb::RecoHit rh = fCalibrate(*h, w);
      const double cellgev =
          rh.IsCalibrated() ? rh.GeV() : h->ADC() / CellADCToGeV(std::max(readoutD, 0.0), h->View());
      const double norm = cellgev != 0 ? h->PE() / cellgev : 1;
      vtxE += NonStdCellEnergy(h.get(), detid, readoutD, w, norm, 1);
    }
  }
  return vtxE;
}

}  // namespace slid
