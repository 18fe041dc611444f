#include "RecoBase/Cluster.h"

#include <algorithm>
#include <iomanip>
#include <limits>
#include <ostream>
#include <set>
#include <typeinfo>

#include "Calibrator/Calibrator.h"
#include "RecoBase/detail/CellCenter.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace rb {

namespace {
constexpr double kHuge = std::numeric_limits<double>::max();
}

Cluster::Cluster() : fView(geo::kXorY), fID(0), fNoiseCluster(false) {}

Cluster::Cluster(const art::PtrVector<rb::CellHit>& cells, int id) : fView(geo::kXorY), fID(id), fNoiseCluster(false)
{
  for (const art::Ptr<rb::CellHit>& c : cells) Add(c, 1);
}

Cluster::Cluster(geo::View_t view, int id) : fView(view), fID(id), fNoiseCluster(false) {}

Cluster::Cluster(geo::View_t view, const art::PtrVector<rb::CellHit>& cells, int id)
  : fView(view), fID(id), fNoiseCluster(false)
{
  for (const art::Ptr<rb::CellHit>& c : cells) Add(c, 1);
  ONYX_ASSERT((fView == geo::kX && fYCell.empty()) || (fView == geo::kY && fXCell.empty()));
}

Cluster::Cluster(geo::View_t view, const std::vector<art::Ptr<rb::CellHit>>& cells, int id)
  : fView(view), fID(id), fNoiseCluster(false)
{
  for (const art::Ptr<rb::CellHit>& c : cells) Add(c, 1);
  ONYX_ASSERT((fView == geo::kX && fYCell.empty()) || (fView == geo::kY && fXCell.empty()));
}

Cluster::~Cluster() = default;

void Cluster::Add(const art::Ptr<rb::CellHit>& cell, double weight)
{
  ONYX_ASSERT(weight >= 0 && weight <= 1);
  const bool store = !(weight == 1 && fXWeights.empty() && fYWeights.empty());
  if (store) EnsureWeightAlloc();
  if (cell->View() == geo::kX) {
    ONYX_ASSERT(fView != geo::kY);
    fXCell.push_back(cell);
    if (store) fXWeights.push_back(weight);
  }
  else {
    ONYX_ASSERT(fView != geo::kX);
    fYCell.push_back(cell);
    if (store) fYWeights.push_back(weight);
  }
}

void Cluster::Add(const art::PtrVector<rb::CellHit>& cells, const std::vector<double>& weights)
{
  const unsigned int N = static_cast<unsigned int>(cells.size());
  ONYX_ASSERT(weights.empty() || weights.size() == N);
  for (unsigned int n = 0; n < N; ++n) {
    ONYX_ASSERT(weights.empty() || (weights[n] >= 0 && weights[n] <= 1));
    Add(cells[n], weights.empty() ? 1.0 : weights[n]);
  }
}

void Cluster::EnsureWeightAlloc()
{
  if (fXWeights.size() != fXCell.size()) fXWeights.resize(fXCell.size(), 1.0);
  if (fYWeights.size() != fYCell.size()) fYWeights.resize(fYCell.size(), 1.0);
}

void Cluster::Clear()
{
  fXCell.clear();
  fYCell.clear();
  fXWeights.clear();
  fYWeights.clear();
}

unsigned int Cluster::NCell(geo::View_t view) const
{
  switch (view) {
    case geo::kX: return NXCell();
    case geo::kY: return NYCell();
    case geo::kXorY: return NCell();
  }
  ONYX_ASSERT(false && "Unknown view");
  return 0;
}

art::PtrVector<rb::CellHit> Cluster::AllCells() const
{
  art::PtrVector<rb::CellHit> all;
  all.reserve(NCell());
  all.insert(all.end(), fXCell.begin(), fXCell.end());
  all.insert(all.end(), fYCell.begin(), fYCell.end());
  return all;
}

std::vector<rb::WeightedHit> Cluster::WeightedHits() const
{
  std::vector<rb::WeightedHit> hits;
  hits.reserve(NCell());
  for (unsigned int i = 0; i < NCell(); ++i) hits.emplace_back(Cell(i), Weight(i));
  return hits;
}

art::Ptr<rb::CellHit> Cluster::XCell(unsigned int xIdx) const
{
  ONYX_ASSERT(xIdx < fXCell.size());
  return fXCell[xIdx];
}

art::Ptr<rb::CellHit> Cluster::YCell(unsigned int yIdx) const
{
  ONYX_ASSERT(yIdx < fYCell.size());
  return fYCell[yIdx];
}

art::Ptr<rb::CellHit> Cluster::Cell(unsigned int globalIdx) const
{
  return globalIdx < NXCell() ? XCell(globalIdx) : YCell(globalIdx - NXCell());
}

art::Ptr<rb::CellHit> Cluster::Cell(geo::View_t view, unsigned int viewIdx) const
{
  switch (view) {
    case geo::kX: return XCell(viewIdx);
    case geo::kY: return YCell(viewIdx);
    case geo::kXorY: return Cell(viewIdx);
  }
  ONYX_ASSERT(false && "Unknown view");
  return {};
}

double Cluster::Weight(geo::View_t view, unsigned int viewIdx) const
{
  if (fXWeights.empty() && fYWeights.empty()) return 1;
  if (view == geo::kX) {
    ONYX_ASSERT(viewIdx < fXWeights.size());
    return fXWeights[viewIdx];
  }
  ONYX_ASSERT(viewIdx < fYWeights.size());
  return fYWeights[viewIdx];
}

double Cluster::Weight(unsigned int globalIdx) const
{
  if (fXWeights.empty() && fYWeights.empty()) return 1;
  return globalIdx < NXCell() ? Weight(geo::kX, globalIdx) : Weight(geo::kY, globalIdx - NXCell());
}

void Cluster::SetWeight(geo::View_t view, unsigned int viewIdx, double weight)
{
  ONYX_ASSERT(weight >= 0 && weight <= 1);
  const bool store = !(weight == 1 && fXWeights.empty() && fYWeights.empty());
  if (store) EnsureWeightAlloc();
  if (view == geo::kX) {
    ONYX_ASSERT(viewIdx < fXCell.size());
    if (store) fXWeights[viewIdx] = weight;
  }
  else {
    ONYX_ASSERT(viewIdx < fYCell.size());
    if (store) fYWeights[viewIdx] = weight;
  }
}

void Cluster::SetWeight(unsigned int globalIdx, double weight)
{
  if (globalIdx < NXCell())
    SetWeight(geo::kX, globalIdx, weight);
  else
    SetWeight(geo::kY, globalIdx - NXCell(), weight);
}

double Cluster::TotalWeight() const
{
  double total = 0;
  for (unsigned int i = 0; i < NCell(); ++i) total += Weight(i);
  return total;
}

void Cluster::RemoveHit(art::Ptr<rb::CellHit> hit)
{
  art::PtrVector<rb::CellHit>* cells = nullptr;
  std::vector<double>* weights = nullptr;
  if (hit->View() == geo::kX) {
    cells = &fXCell;
    weights = &fXWeights;
  }
  else if (hit->View() == geo::kY) {
    cells = &fYCell;
    weights = &fYWeights;
  }
  else {
    return;
  }
  const auto it = std::find(cells->begin(), cells->end(), hit);
  if (it == cells->end()) return;
  if (!weights->empty()) weights->erase(weights->begin() + (it - cells->begin()));
  cells->erase(it);
}

void Cluster::RemoveHit(unsigned int globalIdx)
{
  ONYX_ASSERT(globalIdx < NCell());
  const bool x = globalIdx < NXCell();
  art::PtrVector<rb::CellHit>& cells = x ? fXCell : fYCell;
  std::vector<double>& weights = x ? fXWeights : fYWeights;
  const unsigned int idx = x ? globalIdx : globalIdx - NXCell();
  cells.erase(cells.begin() + idx);
  if (!weights.empty()) weights.erase(weights.begin() + idx);
}

rb::Cluster Cluster::Exclude(const rb::Cluster* excl) const
{
  rb::Cluster result(fView, fID);
  result.SetNoise(fNoiseCluster);
  // Pointers compare by product and index, so an ordered set answers "is it in excl" exactly.
  std::set<art::Ptr<rb::CellHit>> excluded;
  for (unsigned int j = 0; j < excl->NCell(); ++j) excluded.insert(excl->Cell(j));
  for (unsigned int i = 0; i < NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = Cell(i);
    if (!excluded.count(hit)) result.Cluster::Add(hit, Weight(i));
  }
  if (result.NCell() == 0) mf::LogWarning("Cluster") << "Exclude created empty cluster";
  return result;
}

double Cluster::W(const rb::CellHit* hit) const
{
  if (hit->View() == geo::kX) return NYCell() == 0 ? 0 : MeanV(geo::kY, kByEnergy);
  return NXCell() == 0 ? 0 : MeanV(geo::kX, kByEnergy);
}

rb::RecoHit Cluster::RecoHit(const art::Ptr<rb::CellHit>& chit) const
{
  const double w = W(chit.get());
  return art::ServiceHandle<calib::Calibrator>()->MakeRecoHit(*chit, w);
}

rb::RecoHit Cluster::RecoHit(geo::View_t view, unsigned int viewIdx) const { return RecoHit(Cell(view, viewIdx)); }

rb::RecoHit Cluster::RecoHit(unsigned int globalIdx) const { return RecoHit(Cell(globalIdx)); }

double Cluster::TotalADC() const
{
  double total = 0;
  for (unsigned int i = 0; i < NCell(); ++i) total += Weight(i) * Cell(i)->ADC();
  return total;
}

double Cluster::TotalPE() const
{
  double total = 0;
  for (unsigned int i = 0; i < NCell(); ++i) total += Weight(i) * Cell(i)->PE();
  return total;
}

double Cluster::TotalGeV() const
{
  if (typeid(*this) == typeid(rb::Cluster)) return TotalGeVFastClusterOnly();
  double total = 0;
  for (unsigned int i = 0; i < NCell(); ++i) {
    const rb::RecoHit rh = RecoHit(i);
    if (rh.IsCalibrated()) total += Weight(i) * rh.GeV();
  }
  return total;
}

double Cluster::TotalGeVFastClusterOnly() const
{
  ONYX_ASSERT(typeid(*this) == typeid(rb::Cluster));
  if (NCell() == 0) return 0;
  const TVector3 mean = MeanXYZ(kByEnergy);
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  double total = 0;
  for (unsigned int i = 0; i < NXCell(); ++i) {
    const rb::RecoHit rh = cal.MakeRecoHit(*fXCell[i], mean.Y());
    if (rh.IsCalibrated()) total += Weight(geo::kX, i) * rh.GeV();
  }
  for (unsigned int i = 0; i < NYCell(); ++i) {
    const rb::RecoHit rh = cal.MakeRecoHit(*fYCell[i], mean.X());
    if (rh.IsCalibrated()) total += Weight(geo::kY, i) * rh.GeV();
  }
  return total;
}

double Cluster::CalorimetricEnergy() const
{
  return art::ServiceHandle<calib::Calibrator>()->GetGeVToCalorimetricScale() * TotalGeV();
}

void Cluster::MinMaxMeanXYZ(TVector3& lo, TVector3& hi, TVector3& mean, rb::AveragingScheme scheme) const
{
  ONYX_ASSERT(NCell() > 0);
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  double l[3] = {kHuge, kHuge, kHuge};
  double h[3] = {-kHuge, -kHuge, -kHuge};
  double m[3] = {0, 0, 0};
  double wx = 0, wy = 0;
  const bool weighted = !(fXWeights.empty() && fYWeights.empty());
  auto visit = [&](const art::PtrVector<rb::CellHit>& cells, const std::vector<double>& weights) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const rb::CellHit& hit = *cells[i];
      const geo::PlaneGeo& plane = *geom.Plane(hit.Plane());
      double xyz[3];
      detail::CellOf(plane, hit.Plane(), hit.Cell()).GetCenter(xyz);
      double w = weighted ? weights[i] : 1.0;
      if (scheme == kByEnergy) w *= hit.PE();
      // The measured coordinate follows the plane's view in the geometry, not the hit's view field.
      const int v = plane.View() == geo::kX ? 0 : 1;
      l[v] = std::min(l[v], xyz[v]);
      h[v] = std::max(h[v], xyz[v]);
      m[v] += xyz[v] * w;
      (v == 0 ? wx : wy) += w;
      l[2] = std::min(l[2], xyz[2]);
      h[2] = std::max(h[2], xyz[2]);
      m[2] += xyz[2] * w;
    }
  };
  visit(fXCell, fXWeights);
  visit(fYCell, fYWeights);
  if (wx != 0) m[0] /= wx;
  if (wy != 0) m[1] /= wy;
  if (wx != 0 || wy != 0) m[2] /= wx + wy;
  lo.SetXYZ(l[0], l[1], l[2]);
  hi.SetXYZ(h[0], h[1], h[2]);
  mean.SetXYZ(m[0], m[1], m[2]);
}

TVector3 Cluster::MinXYZ() const
{
  TVector3 lo, hi, mean;
  MinMaxMeanXYZ(lo, hi, mean, kByEnergy);
  return lo;
}

TVector3 Cluster::MaxXYZ() const
{
  TVector3 lo, hi, mean;
  MinMaxMeanXYZ(lo, hi, mean, kByEnergy);
  return hi;
}

TVector3 Cluster::MeanXYZ(rb::AveragingScheme scheme) const
{
  TVector3 lo, hi, mean;
  MinMaxMeanXYZ(lo, hi, mean, scheme);
  return mean;
}

double Cluster::MinV(geo::View_t view) const
{
  ONYX_ASSERT(view == geo::kX || view == geo::kY);
  return view == geo::kX ? MinX() : MinY();
}

double Cluster::MaxV(geo::View_t view) const
{
  ONYX_ASSERT(view == geo::kX || view == geo::kY);
  return view == geo::kX ? MaxX() : MaxY();
}

double Cluster::MeanV(geo::View_t view, rb::AveragingScheme scheme) const
{
  ONYX_ASSERT(view == geo::kX || view == geo::kY);
  return view == geo::kX ? MeanX(scheme) : MeanY(scheme);
}

double Cluster::ExtentV(geo::View_t view) const
{
  ONYX_ASSERT(view == geo::kX || view == geo::kY);
  const TVector3 extent = ExtentXYZ();
  return view == geo::kX ? extent.X() : extent.Y();
}

double Cluster::MinTNS() const
{
  ONYX_ASSERT(NCell() > 0);
  double t = kHuge;
  for (unsigned int i = 0; i < NCell(); ++i) t = std::min(t, double(Cell(i)->TNS()));
  return t;
}

double Cluster::MaxTNS() const
{
  ONYX_ASSERT(NCell() > 0);
  double t = -kHuge;
  for (unsigned int i = 0; i < NCell(); ++i) t = std::max(t, double(Cell(i)->TNS()));
  return t;
}

double Cluster::MeanTNS(rb::AveragingScheme scheme) const
{
  ONYX_ASSERT(NCell() > 0);
  double sum = 0, weights = 0;
  for (unsigned int i = 0; i < NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = Cell(i);
    double w = Weight(i);
    if (scheme == kByEnergy) w *= hit->PE();
    sum += hit->TNS() * w;
    weights += w;
  }
  return sum / weights;
}

unsigned int Cluster::MinPlane(geo::View_t view) const
{
  ONYX_ASSERT(NCell(view) > 0);
  unsigned int p = std::numeric_limits<unsigned int>::max();
  for (unsigned int i = 0; i < NCell(view); ++i) p = std::min(p, (unsigned int)Cell(view, i)->Plane());
  return p;
}

unsigned int Cluster::MaxPlane(geo::View_t view) const
{
  ONYX_ASSERT(NCell(view) > 0);
  unsigned int p = 0;
  for (unsigned int i = 0; i < NCell(view); ++i) p = std::max(p, (unsigned int)Cell(view, i)->Plane());
  return p;
}

unsigned int Cluster::MinCell(geo::View_t view) const
{
  ONYX_ASSERT(NCell(view) > 0);
  unsigned int c = std::numeric_limits<unsigned int>::max();
  for (unsigned int i = 0; i < NCell(view); ++i) c = std::min(c, (unsigned int)Cell(view, i)->Cell());
  return c;
}

unsigned int Cluster::MaxCell(geo::View_t view) const
{
  ONYX_ASSERT(NCell(view) > 0);
  unsigned int c = 0;
  for (unsigned int i = 0; i < NCell(view); ++i) c = std::max(c, (unsigned int)Cell(view, i)->Cell());
  return c;
}

std::vector<unsigned int> Cluster::DistinctPlanes(geo::View_t view) const
{
  std::set<unsigned int> planes;
  for (unsigned int i = 0; i < NCell(view); ++i) planes.insert(Cell(view, i)->Plane());
  return std::vector<unsigned int>(planes.begin(), planes.end());
}

int Cluster::MostContiguousPlanes(geo::View_t view) const
{
  const std::vector<unsigned int> planes = DistinctPlanes(view);
  const int step = view == geo::kXorY ? 1 : 2;
  int previous = -999, current = 1, longest = 0;
  for (unsigned int p : planes) {
    if (int(p) - previous == step) {
      ++current;
      longest = std::max(longest, current);
    }
    else {
      current = 1;
    }
    previous = int(p);
  }
  return longest;
}

int Cluster::MostMissingPlanes(geo::View_t view) const
{
  const std::vector<unsigned int> planes = DistinctPlanes(view);
  if (planes.empty()) return 0;
  int gap = 1;
  for (std::size_t i = 1; i < planes.size(); ++i) gap = std::max(gap, int(planes[i] - planes[i - 1]));
  return view == geo::kXorY ? gap - 1 : (gap - 2) / 2;
}

bool Cluster::operator<(const rb::Cluster& other) const { return MeanZ(kByEnergy) < other.MeanZ(kByEnergy); }

std::ostream& operator<<(std::ostream& o, const rb::Cluster& c)
{
  o << std::setiosflags(std::ios::fixed) << std::setprecision(2);
  o << "View = " << std::setw(1) << std::right << int(c.View()) << " ID = " << std::setw(1) << std::right << c.ID()
    << " #Cells = " << std::setw(3) << std::right << c.NCell() << " Is3D = " << std::setw(1) << std::right
    << int(c.Is3D()) << " TotalADC = " << std::setw(5) << std::right << c.TotalADC();
  return o;
}

}  // namespace rb
