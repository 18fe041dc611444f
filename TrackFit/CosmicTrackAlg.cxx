#include "TrackFit/CosmicTrackAlg.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace trk {

namespace {
struct Seg {
  double sz = 0, sv = 0, ez = 0, ev = 0;
  bool Degenerate() const { return sz == ez && sv == ev; }
  double MidZ() const { return 0.5 * (sz + ez); }
};

void CellCenter(const geo::GeometryBase& geom, const rb::CellHit& hit, double* xyz)
{
  geom.Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(xyz);
}

/// Gives a segment confined to one plane (less than 1 cm in z) the depth of a cell, on the side
/// facing the other view's reference z.
void GiveDepth(Seg& s, double refZ, double h)
{
  if (std::fabs(s.ez - s.sz) >= 1) return;
  if (std::fabs(s.ev) > std::fabs(s.sv)) {
    if (refZ > s.sz) s.sz += h, s.ez -= h;
    if (s.sz > refZ) s.sz -= h, s.ez += h;
  }
  else {
    if (s.ez > refZ) s.sz += h, s.ez -= h;
    if (refZ > s.ez) s.sz -= h, s.ez += h;
  }
}
}  // namespace

CosmicTrackAlg::CosmicTrackAlg(const fhicl::ParameterSet& pset)
  : TrackAlg(pset), fDHitGood(pset.get<double>("DHitGood"))
{
}

CosmicTrackAlg::~CosmicTrackAlg() = default;

std::vector<rb::Track> CosmicTrackAlg::MakeTrack(const rb::Cluster* slice)
{
  return MakeTrack(slice, *art::ServiceHandle<geo::Geometry>());
}

int CosmicTrackAlg::FitView(const std::vector<double>& z, const std::vector<double>& v, std::vector<double>& w,
                            double& chi2, double& startZ, double& startV, double& endZ, double& endV) const
{
  const std::size_t n = z.size();
  std::vector<double> wk = w;
  chi2 = -9999;
  const double isoCut = 4 * fDHitGood * fDHitGood, cut = fDHitGood * fDHitGood;

  for (std::size_t i = 0; i < n; ++i) {
    double nearest = 1e10;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      nearest = std::min(nearest, (z[i] - z[j]) * (z[i] - z[j]) + (v[i] - v[j]) * (v[i] - v[j]));
    }
    if (nearest > isoCut) wk[i] = 0;
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (wk[i] != 0) kept.push_back(i);
  if (kept.empty()) return static_cast<int>(n);

  const auto dropped = [&] { return static_cast<int>(std::count(wk.begin(), wk.end(), 0.0)); };
  if (kept.size() == 2) {
    // Two survivors (of two hits or more): the segment runs through them; the others stay out.
    std::size_t a = kept[0], b = kept[1];
    if (z[a] > z[b]) std::swap(a, b);
    startZ = z[a], startV = v[a], endZ = z[b], endV = v[b];
    w = wk;
    return dropped();
  }

  double z1 = 0, v1 = 0, z2 = 0, v2 = 0;
  const auto fit = [&] { chi2 = geo::LinFitMinDperp(z, v, wk, &z1, &v1, &z2, &v2); };
  for (;;) {
    fit();
    double worst = 0;
    std::size_t iWorst = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (wk[i] == 0) continue;
      const double d = geo::DsqrToLine(z[i], v[i], z1, v1, z2, v2);
      if (d > worst) worst = d, iWorst = i;
    }
    if (iWorst == n || worst <= cut) break;
    LOG_DEBUG("CosmicTrack") << "dropping hit at (" << z[iWorst] << ", " << v[iWorst] << ") dSq = " << worst;
    wk[iWorst] = 0;
  }
  bool readmitted = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (wk[i] != 0 || w[i] == 0) continue;
    if (geo::DsqrToLine(z[i], v[i], z1, v1, z2, v2) < cut) {
      LOG_DEBUG("CosmicTrack") << "adding back hit at (" << z[i] << ", " << v[i] << ")";
      wk[i] = w[i];
      readmitted = true;
    }
  }
  if (readmitted) fit();
  if (z1 > z2) std::swap(z1, z2), std::swap(v1, v2);
  startZ = z1, startV = v1, endZ = z2, endV = v2;

  if (std::fabs(z2 - z1) > 0.01 && std::fabs(v2 - v1) > 0.01) {
    std::size_t lo = n, hi = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (wk[i] == 0) continue;
      if (lo == n || z[i] < z[lo]) lo = i;
      if (hi == n || z[i] > z[hi]) hi = i;
    }
    const TVector3 origin(z1, v1, 0), slope(z2 - z1, v2 - v1, 0);
    TVector3 pLo, pHi;
    geo::ClosestApproach(TVector3(z[lo], v[lo], 0), origin, slope, pLo);
    geo::ClosestApproach(TVector3(z[hi], v[hi], 0), origin, slope, pHi);
    startZ = pLo.X(), startV = pLo.Y(), endZ = pHi.X(), endV = pHi.Y();
  }
  w = wk;
  return dropped();
}

bool CosmicTrackAlg::IsTrackDownstreamFromTiming(const rb::Cluster* slice, const geo::GeometryBase& geom) const
{
  std::vector<double> z, t, w;
  for (unsigned int i = 0; i < slice->NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = slice->Cell(i);
    double xyz[3];
    CellCenter(geom, *hit, xyz);
    z.push_back(xyz[2]);
    t.push_back(hit->TNS());
    w.push_back(1);
  }
  double z1, t1, z2, t2;
  geo::LinFitMinDperp(z, t, w, &z1, &t1, &z2, &t2);
  return (t2 - t1) * (z2 - z1) > 0;
}

std::vector<rb::Track> CosmicTrackAlg::MakeTrack(const rb::Cluster* slice, const geo::GeometryBase& geom) const
{
  std::vector<double> xz, xv, xw, yz, yv, yw;
  for (unsigned int i = 0; i < slice->NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = slice->Cell(i);
    double xyz[3];
    CellCenter(geom, *hit, xyz);
    if (hit->View() == geo::kX) {
      xz.push_back(xyz[2]), xv.push_back(xyz[0]), xw.push_back(1);
      LOG_DEBUG("CosmicTrack") << "x view (" << xyz[0] << ", " << xyz[2] << ") t = " << hit->TNS();
    }
    else if (hit->View() == geo::kY) {
      yz.push_back(xyz[2]), yv.push_back(xyz[1]), yw.push_back(1);
      LOG_DEBUG("CosmicTrack") << "y view (" << xyz[1] << ", " << xyz[2] << ") t = " << hit->TNS();
    }
  }
  if (xz.size() <= 1 && yz.size() <= 1) {
    LOG_DEBUG("CosmicTrack") << " Not enough hits in either view to fit for track";
    return {};
  }

  const auto fitOne = [&](const std::vector<double>& z, const std::vector<double>& v, std::vector<double>& w,
                          Seg& s, double& chi2, bool& ok) {
    chi2 = 0;
    FitView(z, v, w, chi2, s.sz, s.sv, s.ez, s.ev);
    ok = z.size() > 1 && !s.Degenerate();
    if (z.size() == 1) s = Seg{z[0], v[0], z[0], v[0]};
  };
  Seg xs, ys;
  double xChi2 = 0, yChi2 = 0;
  bool xOK = false, yOK = false;
  fitOne(xz, xv, xw, xs, xChi2, xOK);
  fitOne(yz, yv, yw, ys, yChi2, yOK);
  LOG_DEBUG("CosmicTrack") << "# xz hits = " << xz.size() << " chi^2 = " << xChi2 << " # yz hits = " << yz.size()
                              << " chi^2 = " << yChi2;

  // A view in one plane gets the cell's depth, towards the middle of the other view's segment.
  const double h = geom.Plane(0)->Cell(0)->HalfD();
  GiveDepth(xs, ys.MidZ(), h);
  GiveDepth(ys, xs.MidZ(), h);

  double startz = std::min(xs.sz, ys.sz), endz = std::max(xs.ez, ys.ez);

  if (xOK && yOK) {
    for (Seg* s : {&xs, &ys}) {
      const double dz = s->ez - s->sz;
      const double slope = dz != 0 ? (s->ev - s->sv) / dz : 0;
      s->sv += (startz - s->sz) * slope;
      s->ev += (endz - s->ez) * slope;
      s->sz = startz, s->ez = endz;
    }
    if (!IsTrackDownstreamFromTiming(slice, geom)) {
      std::swap(xs.sz, xs.ez), std::swap(xs.sv, xs.ev);
      std::swap(ys.sz, ys.ez), std::swap(ys.sv, ys.ev);
      std::swap(startz, endz);
    }

    std::vector<art::Ptr<rb::CellHit>> hits;
    int lowPlane = 9999, highPlane = -9999;
    for (unsigned int i = 0; i < xw.size(); ++i)
      if (xw[i] != 0) hits.push_back(slice->XCell(i));
    for (unsigned int i = 0; i < yw.size(); ++i)
      if (yw[i] != 0) hits.push_back(slice->YCell(i));
    for (const auto& hit : hits) {
      lowPlane = std::min(lowPlane, static_cast<int>(hit->Plane()));
      highPlane = std::max(highPlane, static_cast<int>(hit->Plane()));
    }
    if (hits.empty())
      throw art::Exception(art::errors::ProductNotFound) << "No hits left on the track after clean up stage ";

    TVector3 start(xs.sv, ys.sv, startz), stop(xs.ev, ys.ev, endz);
    if (stop.Y() > start.Y()) std::swap(start, stop);  // downward
    rb::SortByPlane(hits);
    if (start.Z() > stop.Z()) std::reverse(hits.begin(), hits.end());

    if (!geo::ClampRayToDetectorVolume(&start, &stop, &geom)) return {};

    art::PtrVector<rb::CellHit> cells;
    for (const auto& hit : hits) cells.push_back(hit);
    rb::Track track(cells, start, stop - start);
    const double minZ = std::min(start.Z(), stop.Z()), maxZ = std::max(start.Z(), stop.Z());
    const TVector3 dir = (stop - start).Unit();
    int prevPlane = hits.front()->Plane();
    for (std::size_t k = 1; k + 1 < hits.size(); ++k) {
      const int plane = hits[k]->Plane();
      if (plane == lowPlane || plane == highPlane) continue;
      double xyz[3];
      CellCenter(geom, *hits[k], xyz);
      if (plane != prevPlane && xyz[2] > minZ && xyz[2] < maxZ) {
        const TVector3 step = dir * (1 / dir.Z());
        const TVector3 at = start + (xyz[2] - start.Z()) * step;
        track.AppendTrajectoryPoint(TVector3(at.X(), at.Y(), xyz[2]));
      }
      prevPlane = plane;
    }
    track.AppendTrajectoryPoint(stop);
    return {track};
  }

  const auto viewTrack = [&](geo::View_t view, const std::vector<double>& w, const Seg& s) {
    std::vector<art::Ptr<rb::CellHit>> hits;
    for (unsigned int i = 0; i < w.size(); ++i)
      if (w[i] != 0) hits.push_back(view == geo::kX ? slice->XCell(i) : slice->YCell(i));
    rb::Track track(hits, view, s.sv, s.sz, s.ev - s.sv, s.ez - s.sz);
    track.AppendTrajectoryPoint(s.ev, s.ez);
    return track;
  };
  if (xOK) return {viewTrack(geo::kX, xw, xs)};
  if (yOK) return {viewTrack(geo::kY, yw, ys)};
  return {};
}

}  // namespace trk
