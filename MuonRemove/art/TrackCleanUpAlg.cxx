#include "MuonRemove/art/TrackCleanUpAlg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace murem {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// e / len without an invalid operation: 0/0 (and anything over a non-positive length with no
/// energy) gives a quiet NaN constant, which classifies as "not a number".
double Ratio(double e, double len)
{
  if (len == 0 && e == 0) return kNaN;
  return e / len;
}

TVector3 CellCenter(const geo::PlaneGeo* plane, unsigned int cell)
{
  TVector3 c;
  plane->Cell(static_cast<int>(cell))->GetCenter(c);
  return c;
}

}  // namespace

TrackCleanUpAlg::TrackCleanUpAlg(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  mf::LogInfo("TrackCleanUpAlg") << " TrackCleanUpAlg::TrackCleanUpAlg()\n";
}

void TrackCleanUpAlg::reconfigure(const fhicl::ParameterSet& pset)
{
  fMipRangeLow = pset.get<float>("MipRangeLow");
  fMipRangeHigh = pset.get<float>("MipRangeHigh");
  fMipValue = pset.get<float>("MipValue");
  fVertexRegionDeDxCutOff = pset.get<float>("VertexRegionDeDxCutOff");
}

int TrackCleanUpAlg::IsMIP(double dedx) const
{
  if (std::isnan(dedx)) return -1;
  if (dedx < fMipRangeLow) return 0;
  if (dedx <= fMipRangeHigh) return 1;
  return 2;
}

double TrackCleanUpAlg::CellEnergy(const rb::CellHit& hit) const
{
  const auto it = fCellEnergy.find({hit.Plane(), hit.Cell()});
  return it == fCellEnergy.end() ? 0 : it->second;
}

double TrackCleanUpAlg::PlaneValue(const std::map<unsigned int, double>& table, int plane) const
{
  if (plane < 0) return 0;
  const auto it = table.find(static_cast<unsigned int>(plane));
  return it == table.end() ? 0 : it->second;
}

std::map<unsigned int, double> TrackCleanUpAlg::DeDxInPlane(const rb::Track& track)
{
  fPlaneEnergy.clear();
  fPlaneTrkLength.clear();
  fPlaneDeDx.clear();
  fPlanes.clear();
  fPlanesX.clear();
  fPlanesY.clear();
  fPlaneHits.clear();
  fCellEnergy.clear();
  if (track.NCell() == 0) return fPlaneDeDx;

  const unsigned int minPlane = track.MinPlane(geo::kXorY), maxPlane = track.MaxPlane(geo::kXorY);
  art::PtrVector<rb::CellHit> hits = track.AllCells();
  rb::SortByPlaneAndCell(hits);

  if (minPlane == maxPlane) {
    fPlanes.push_back(static_cast<int>(minPlane));
    (fgeom->Plane(minPlane)->View() == geo::kX ? fPlanesX : fPlanesY).push_back(static_cast<int>(minPlane));
    for (const auto& h : hits) {
      fPlaneHits[h->Plane()].push_back(h);
      const rb::RecoHit rh = track.RecoHit(h);
      if (rh.IsCalibrated()) fCellEnergy[{h->Plane(), h->Cell()}] = rh.GeV();
    }
    const double len = track.TotalLength(), e = track.TotalGeV();
    fPlaneTrkLength[minPlane] = len;
    fPlaneEnergy[minPlane] = e;
    fPlaneDeDx[minPlane] = Ratio(e, len);
    return fPlaneDeDx;
  }

  for (const auto& h : hits) {
    const unsigned int p = h->Plane();
    fPlaneHits[static_cast<int>(p)].push_back(h);
    const rb::RecoHit rh = track.RecoHit(h);
    if (rh.IsCalibrated()) fCellEnergy[{p, h->Cell()}] = rh.GeV();
    if (fPlanes.empty() || fPlanes.back() != static_cast<int>(p)) fPlanes.push_back(static_cast<int>(p));
    (fgeom->Plane(p)->View() == geo::kX ? fPlanesX : fPlanesY).push_back(static_cast<int>(p));
    if (rh.IsCalibrated()) fPlaneEnergy[p] += rh.GeV();
  }

  const double dirZ = track.Dir().Z();
  for (const int ip : fPlanes) {
    const unsigned int p = static_cast<unsigned int>(ip);
    const geo::PlaneGeo* plane = fgeom->Plane(p);
    const double cellDepth = 2 * plane->Cell(0)->HalfD();
    double len;
    if (dirZ > -0.2 && dirZ < 0.2) {
      // A steep track: the path runs across the plane, over the span of cells it lit.
      unsigned int lo = std::numeric_limits<unsigned int>::max(), hi = 0;
      for (const auto& h : fPlaneHits[ip]) lo = std::min<unsigned int>(lo, h->Cell()), hi = std::max<unsigned int>(hi, h->Cell());
      len = (hi - lo + 1) * cellDepth;
    }
    else {
      // All cells of a plane share z: a plane with fewer than 11 cells uses its last cell.
      const unsigned int ref = std::min(10u, plane->Ncells() - 1);
      const double z0 = CellCenter(plane, ref).Z(), d = plane->Cell(0)->HalfD();
      double x1, y1, x2, y2;
      track.InterpolateXY(z0 - d, x1, y1);
      track.InterpolateXY(z0 + d, x2, y2);
      len = (TVector3(x2, y2, z0 + d) - TVector3(x1, y1, z0 - d)).Mag();
    }
    fPlaneTrkLength[p] = len;
    fPlaneDeDx[p] = Ratio(PlaneValue(fPlaneEnergy, ip), len);
  }
  return fPlaneDeDx;
}

void TrackCleanUpAlg::ComputeVertexRegion(const rb::Track& track, int vertexRegion[2], double* cutOff)
{
  if (cutOff) fVertexRegionDeDxCutOff = static_cast<float>(*cutOff);
  fAvgDeDx.clear();
  DeDxInPlane(track);
  vertexRegion[0] = vertexRegion[1] = -1;
  if (track.NCell() == 0) return;

  const std::vector<int>* lists[2] = {&fPlanesX, &fPlanesY};
  for (int v = 0; v < 2; ++v) {
    const std::vector<int>& L = *lists[v];
    const int n = static_cast<int>(L.size());
    for (int i = 0; i + 2 < n; ++i) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += static_cast<float>(PlaneValue(fPlaneDeDx, L[i + k]));
      fAvgDeDx[static_cast<unsigned int>(L[i])] = sum / 3;
    }
    const bool averaged = n > 7;
    const std::map<unsigned int, double>& table = averaged ? fAvgDeDx : fPlaneDeDx;
    const int ahead = averaged ? 4 : 3;
    for (int i = 0; i + 3 < n; ++i) {
      const int p = L[i];
      bool clean = true;
      for (int k = 1; k <= ahead && clean; ++k) clean = PlaneValue(table, p + k) < fVertexRegionDeDxCutOff;
      if (clean) {
        vertexRegion[v] = p;
        break;
      }
    }
    if (vertexRegion[v] < 0 && n > 0) vertexRegion[v] = L.back();
  }
}

void TrackCleanUpAlg::LastVertexPlanes(const rb::Track& track, int vertexPlanes[2], double* cutOff)
{
  ComputeVertexRegion(track, vertexPlanes, cutOff);
}

std::vector<rb::WeightedHit>& TrackCleanUpAlg::ResetHitWeight(std::vector<rb::WeightedHit>& hits,
                                                               const art::Ptr<rb::CellHit>& hit,
                                                               const float& weight) const
{
  const auto it = fListIndex.find(hit->Plane());
  if (it == fListIndex.end()) return hits;
  for (const std::size_t i : it->second)
    if (i < hits.size() && *hits[i].hit == *hit) hits[i].weight = weight;
  return hits;
}

void TrackCleanUpAlg::SortByDistFromTrack(std::vector<art::Ptr<rb::CellHit>>& hits, const rb::Track& track,
                                          int plane) const
{
  const geo::PlaneGeo* pl = fgeom->Plane(static_cast<unsigned int>(plane));
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const TVector3 ci = CellCenter(pl, hits[i]->Cell());
    double x, y;
    track.InterpolateXY(ci.Z(), x, y);
    const TVector3 onTrack(x, y, ci.Z());
    float di = static_cast<float>((ci - onTrack).Mag());
    for (std::size_t j = i + 1; j < hits.size(); ++j) {
      const float dj = static_cast<float>((CellCenter(pl, hits[j]->Cell()) - onTrack).Mag());
      if (di > dj) {
        std::swap(hits[i], hits[j]);
        di = dj;
      }
    }
  }
}

std::vector<rb::WeightedHit> TrackCleanUpAlg::CleanUpTrack(const rb::Track& track, const rb::Cluster& slice,
                                                           double* mipRangeHigh, double* mipRangeLow,
                                                           double* mipValue, double* cutOff)
{
  if (mipRangeHigh) fMipRangeHigh = static_cast<float>(*mipRangeHigh);
  if (mipRangeLow) fMipRangeLow = static_cast<float>(*mipRangeLow);
  if (mipValue) fMipValue = static_cast<float>(*mipValue);
  fExtraEOnTrack = 0;
  fExtraEOnTrackPlanes.clear();
  fCleanUpWeightedHits.clear();
  const double mip = fMipValue;

  int region[2];
  ComputeVertexRegion(track, region, cutOff);

  std::vector<rb::WeightedHit> trackHits;
  trackHits.reserve(track.NCell());
  fListIndex.clear();
  for (unsigned int i = 0; i < track.NCell(); ++i) {
    trackHits.emplace_back(track.Cell(i), 1);
    fListIndex[trackHits.back().hit->Plane()].push_back(i);
  }

  // Slice hits per plane, indexed once: candidates of a plane are found without a slice scan.
  std::unordered_map<int, std::vector<art::Ptr<rb::CellHit>>> sliceByPlane;
  bool sliceIndexed = false;

  bool clean[2] = {false, false};
  for (const int p : fPlanes) {
    if (clean[0] && clean[1]) break;
    const int v = fgeom->Plane(static_cast<unsigned int>(p))->View() == geo::kX ? 0 : 1;
    if (p > region[v]) {
      clean[v] = true;
      continue;
    }
    const double len = PlaneValue(fPlaneTrkLength, p);
    const double eDep = len * mip;
    const int cls = IsMIP(PlaneValue(fPlaneDeDx, p));
    std::vector<art::Ptr<rb::CellHit>>& planeHits = fPlaneHits[p];

    if (cls == 2) {
      std::vector<art::Ptr<rb::CellHit>> sorted = planeHits;
      SortByDistFromTrack(sorted, track, p);
      float trialE = 0;
      for (std::size_t j = 0; j < sorted.size(); ++j) {
        const double eh = CellEnergy(*sorted[j]);
        trialE += static_cast<float>(eh);
        const int c = IsMIP(Ratio(trialE, len));
        if (c == 0) {
          fCleanUpWeightedHits.emplace_back(sorted[j], 1);
          continue;
        }
        for (std::size_t k = j + 1; k < sorted.size(); ++k) {
          const float zero = 0;
          ResetHitWeight(trackHits, sorted[k], zero);
          fCleanUpWeightedHits.emplace_back(sorted[k], 0);
          const double ek = CellEnergy(*sorted[k]);
          fExtraEOnTrack += static_cast<float>(ek);
          fExtraEOnTrackPlanes[p] += static_cast<float>(ek);
        }
        if (c == 2) {
          const double muonPart = eh + eDep - trialE;
          const float weight = eh > 0 ? static_cast<float>(muonPart / eh) : 0.f;
          ResetHitWeight(trackHits, sorted[j], weight);
          fCleanUpWeightedHits.emplace_back(sorted[j], weight);
          fExtraEOnTrack += static_cast<float>(eh - muonPart);
          fExtraEOnTrackPlanes[p] += static_cast<float>(eh - muonPart);
        }
        break;
      }
    }
    else if (cls == 0) {
      if (!sliceIndexed) {
        for (unsigned int i = 0; i < slice.NCell(); ++i) {
          const art::Ptr<rb::CellHit> h = slice.Cell(i);
          sliceByPlane[h->Plane()].push_back(h);
        }
        sliceIndexed = true;
      }
      std::vector<art::Ptr<rb::CellHit>> candidates;
      for (const auto& h : sliceByPlane[p]) {
        bool onTrack = false;
        for (const auto& t : planeHits) onTrack = onTrack || *t == *h;
        bool seen = false;
        for (const auto& c : candidates) seen = seen || *c == *h;
        if (!onTrack && !seen) candidates.push_back(h);
      }
      SortByDistFromTrack(candidates, track, p);
      float trialE = static_cast<float>(PlaneValue(fPlaneEnergy, p));
      for (const auto& cand : candidates) {
        bool near = false;
        for (const auto& t : planeHits) {
          const int dc = static_cast<int>(cand->Cell()) - static_cast<int>(t->Cell());
          near = near || (dc >= -4 && dc <= 4);
        }
        if (!near) continue;
        const rb::RecoHit rh = track.RecoHit(cand);
        if (!rh.IsCalibrated()) continue;
        const double e = rh.GeV();
        trialE += static_cast<float>(e);
        const int c = IsMIP(Ratio(trialE, len));
        if (c == 0 || c == 1) {
          trackHits.emplace_back(cand, 1);
          fCleanUpWeightedHits.emplace_back(cand, 1);
          fExtraEOnTrack -= static_cast<float>(e);
          fExtraEOnTrackPlanes[p] -= static_cast<float>(e);
          if (c == 1) break;
        }
        else if (c == 2) {
          const float tempEnergy = static_cast<float>(e + eDep - trialE);
          trackHits.emplace_back(cand, e > 0 ? tempEnergy / e : 0.0);
          fExtraEOnTrack -= tempEnergy;
          fExtraEOnTrackPlanes[p] -= tempEnergy;
          break;
        }
      }
    }
  }
  return trackHits;
}

float TrackCleanUpAlg::ExtraEOnTrack(const rb::Track& t, const rb::Cluster& s, double* h, double* l, double* m,
                                     double* c)
{
  CleanUpTrack(t, s, h, l, m, c);
  return fExtraEOnTrack;
}

std::map<int, float> TrackCleanUpAlg::ExtraEOnTrackPlanes(const rb::Track& t, const rb::Cluster& s, double* h,
                                                          double* l, double* m, double* c)
{
  CleanUpTrack(t, s, h, l, m, c);
  return fExtraEOnTrackPlanes;
}

std::vector<rb::WeightedHit> TrackCleanUpAlg::CleanUpWeightedHits(const rb::Track& t, const rb::Cluster& s,
                                                                  double* h, double* l, double* m, double* c)
{
  CleanUpTrack(t, s, h, l, m, c);
  return fCleanUpWeightedHits;
}

}  // namespace murem
