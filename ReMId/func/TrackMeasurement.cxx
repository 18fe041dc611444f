#include "ReMId/func/TrackMeasurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Calibrator/Calibrator.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "GeometryObjects/PlaneGeo.h"
#include "NumuEnergy/NumuEAlg.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace remid {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool ZeroOrNaN(double c) { return std::isnan(c) || c == 0; }

/// One view's hits of a plane: indices into the view's list.
struct PlaneIndex {
  std::vector<unsigned int> hits[2];  // [0] x-view list, [1] y-view list
};

}  // namespace

bool IsTrackContained(const rb::Track& track, const geo::GeometryBase& geom)
{
  const double w = geom.DetHalfWidth(), h = geom.DetHalfHeight(), l = geom.DetLength();
  const auto det = geom.DetId();
  if (det != onyxdaq::cnv::kFARDET && det != onyxdaq::cnv::kNEARDET) return false;
  const std::size_t n = track.NTrajectoryPoints();
  if (n <= 2) return false;
  const TVector3 S = track.Stop();
  double xlo = 25 - w, xhi = w - 25, ylo = 25 - h, yhi = h - 25, zlo = 25, zhi = l - 25;
  double zc = 0;
  if (det == onyxdaq::cnv::kNEARDET) {
    double xyz[3];
    geom.Plane(geom.FirstPlaneInMuonCatcher() - 1)->Cell(0)->GetCenter(xyz);
    zc = xyz[2];
    if (S.Z() > zc) xlo = 50 - w, xhi = w - 50, ylo = 50 - h, yhi = h / 3 - 50, zlo = 50, zhi = l - 50;
  }
  if (!(S.X() >= xlo && S.X() <= xhi && S.Y() >= ylo && S.Y() <= yhi && S.Z() >= zlo && S.Z() <= zhi)) return false;
  TVector3 u = S - track.TrajectoryPoint(static_cast<unsigned int>(n - 2));
  if (u.Mag() == 0) return false;
  u = u.Unit();
  const double z1 = det == onyxdaq::cnv::kNEARDET && zc > S.Z() ? zc : l;
  const double xyz[3] = {S.X(), S.Y(), S.Z()}, d[3] = {u.X(), u.Y(), u.Z()};
  double out[3];
  geo::ProjectToBoxEdge(xyz, d, -w, w, -h, h, 0, z1, out);
  return (TVector3(out[0], out[1], out[2]) - S).Mag() > 50;
}

double ClampedAcos(double c)
{
  if (std::isnan(c)) return kNaN;
  if (c < -1) return M_PI;
  if (c > 1) return 0;
  return std::acos(c);
}

TrackMeasurement MeasureTrack(const rb::Track& track, const geo::GeometryBase& geom, const numue::NumuEAlg* ndAlg)
{
  TrackMeasurement m;
  const std::size_t n = track.NTrajectoryPoints();
  if (n == 0) return m;
  std::vector<TVector3> P(n);
  for (std::size_t k = 0; k < n; ++k) P[k] = track.TrajectoryPoint(static_cast<unsigned int>(k));

  // Remaining range.
  const bool nd = ndAlg != nullptr;
  const double zT = nd ? ndAlg->NDTransitionZPos() : -1;
  std::vector<double>& R = m.range;
  R.assign(n, 0);
  std::vector<double> C(n, 0);
  if (nd && P[n - 1].Z() > zT) R[n - 1] = ndAlg->ActiveTrackLengthFromMuonE(ndAlg->NDMuonEInCatcherOnly(0));
  for (std::size_t k = n - 1; k-- > 0;) {
    const double d = (P[k] - P[k + 1]).Mag();
    if (!nd) {
      R[k] = R[k + 1] + d;
      continue;
    }
    double a = 0, b = d;
    if (P[k + 1].Z() > zT) {
      if (P[k].Z() > zT) a = d, b = 0;
      else {
        const TVector3 D = P[k + 1] - P[k];
        a = std::fabs(zT - P[k + 1].Z()) * D.Mag() / std::fabs(D.Z());
        b = std::fabs(zT - P[k].Z()) * D.Mag() / std::fabs(D.Z());
      }
    }
    if (a > 0) {
      C[k] = C[k + 1] + a;
      R[k] = ndAlg->ActiveTrackLengthFromMuonE(ndAlg->NDMuonEInCatcherOnly(C[k])) + b;
    }
    else {
      C[k] = C[k + 1];
      R[k] = R[k + 1] + b;
    }
  }
  const double L = R[0];
  m.length = L;

  // Scattering at the interior points.
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const TVector3 D1 = P[k] - P[k - 1], D2 = P[k + 1] - P[k];
    const double norm = D1.Mag() * D2.Mag();
    const double cosine = norm > 0 ? D1.Dot(D2) / norm : 1;
    const double seg = std::fabs(R[k] - R[k - 1]);
    const double angle = ClampedAcos(cosine);
    double s;
    if (seg > 0) s = angle * angle / seg;
    else s = angle == 0 ? 0 : std::numeric_limits<double>::infinity();
    m.scatters.push_back({P[k], cosine, s, R[k]});
  }

  if (track.NCell() == 0) return m;
  const unsigned int minPlane = track.MinPlane(geo::kXorY), maxPlane = track.MaxPlane(geo::kXorY);
  const unsigned int nPl = maxPlane - minPlane + 1;

  // Plane windows and the last trajectory point strictly inside each (0 when none).
  std::vector<double> zLo(nPl), zHi(nPl);
  std::vector<std::size_t> kStar(nPl, 0);
  for (unsigned int i = 0; i < nPl; ++i) {
    const geo::CellGeo* c0 = geom.Plane(minPlane + i)->Cell(0);
    double xyz[3];
    c0->GetCenter(xyz);
    zLo[i] = xyz[2] - c0->HalfD();
    zHi[i] = xyz[2] + c0->HalfD();
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double z = P[k].Z();
    // Planes are sorted by z: the windows that may hold z are around the first one ending above it.
    const std::size_t first = static_cast<std::size_t>(std::upper_bound(zHi.begin(), zHi.end(), z) - zHi.begin());
    for (std::size_t i = first > 0 ? first - 1 : 0; i < nPl && i <= first + 1; ++i)
      if (z > zLo[i] && z < zHi[i]) kStar[i] = k;
  }
  auto kStarOf = [&](unsigned int plane) { return kStar[plane - minPlane]; };

  // Hit direction cosines and the per-plane index of both lists.
  std::vector<PlaneIndex> index(nPl);
  std::vector<double> cosines[2];
  for (int v = 0; v < 2; ++v) {
    const unsigned int nHits = v == 0 ? track.NXCell() : track.NYCell();
    cosines[v].resize(nHits);
    int& maxPlaneOfView = v == 0 ? m.maxXPlane : m.maxYPlane;
    for (unsigned int i = 0; i < nHits; ++i) {
      const art::Ptr<rb::CellHit> h = v == 0 ? track.XCell(i) : track.YCell(i);
      const int p = h->Plane();
      if (p > maxPlaneOfView) maxPlaneOfView = p;
      index[static_cast<unsigned int>(p) - minPlane].hits[v].push_back(i);
      const std::size_t k = kStarOf(static_cast<unsigned int>(p));
      TVector3 u = track.Dir();
      if (k > 0 && k + 2 < n) u = P[k] - P[k - 1];
      if (u.Mag() > 0) u = u.Unit();
      const double t = v == 0 ? u.X() : u.Y();
      const double q = t * t + u.Z() * u.Z();
      cosines[v][i] = q > 0 ? u.Z() * std::sqrt(1 / q) : kNaN;
    }
  }

  const bool onePlane = minPlane == maxPlane;
  const bool reversed = track.Start().Z() > track.Stop().Z();
  art::ServiceHandle<calib::Calibrator> cal;
  for (unsigned int p = minPlane; p <= maxPlane; ++p) {
    const geo::PlaneGeo* plane = geom.Plane(p);
    double dist = onePlane ? L / 2 : L - R[kStarOf(p)];
    if (reversed) dist = L - dist;

    const geo::View_t view = plane->View();
    if (view != geo::kX && view != geo::kY) continue;
    const int own = view == geo::kX ? 0 : 1, other = 1 - own;
    const int vc = own;  // coordinate index: x for x planes, y for y planes

    double E = 0, S = 0;
    int N = 0;
    unsigned int cmin = 10000, cmax = 0;
    for (const unsigned int i : index[p - minPlane].hits[own]) {
      const art::Ptr<rb::CellHit> h = own == 0 ? track.XCell(i) : track.YCell(i);
      if (own == 0 ? h->View() == geo::kY : (h->View() == geo::kX || h->View() == geo::kXorY)) continue;
      const rb::RecoHit rh = onePlane ? cal->MakeRecoHit(*h, 0.25) : track.RecoHit(h);
      if (!rh.IsCalibrated()) continue;
      E += rh.GeV();
      S += cosines[own][i];
      ++N;
      cmin = std::min<unsigned int>(cmin, h->Cell());
      cmax = std::max<unsigned int>(cmax, h->Cell());
    }
    if (N == 0) continue;

    int nPrev = 0, nNext = 0;
    double sPrev = 0, sNext = 0;
    if (p > minPlane)
      for (const unsigned int i : index[p - 1 - minPlane].hits[other]) ++nPrev, sPrev += cosines[other][i];
    if (p < maxPlane)
      for (const unsigned int i : index[p + 1 - minPlane].hits[other]) ++nNext, sNext += cosines[other][i];
    double oc = 1, mult = 0;
    bool seen = true;
    if (nPrev > 0 && nNext > 0) oc = (sPrev + sNext) / (nPrev + nNext), mult = (nPrev + nNext) / 2.0;
    else if (nPrev > 0) oc = sPrev / nPrev, mult = nPrev;
    else if (nNext > 0) oc = sNext / nNext, mult = nNext;
    else seen = false;
    oc = std::fabs(oc);

    const double c = std::fabs(S / N);
    double amin[3], amax[3];
    plane->Cell(static_cast<int>(cmin))->GetCenter(amin);
    plane->Cell(static_cast<int>(cmax))->GetCenter(amax);
    const double t = 2 * plane->Cell(1)->HalfD();
    double W = 0;
    if (cmin == cmax) W = plane->Cell(static_cast<int>(cmin))->HalfW();
    else
      for (unsigned int cell = cmin; cell <= cmax; ++cell)
        W += (cell == cmin || cell == cmax ? 1 : 2) * plane->Cell(static_cast<int>(cell))->HalfW();
    const double span = std::fabs(amax[vc] - amin[vc]);
    const double g = cmin != cmax ? span - W : 0;

    double path;
    if (ZeroOrNaN(c)) path = W;
    else path = std::sqrt(std::pow(std::tan(ClampedAcos(c)) * t - g, 2) + t * t);
    if (seen) {
      double T = t, A = ZeroOrNaN(c) ? W : std::tan(ClampedAcos(c)) * t - g;
      if (ZeroOrNaN(c) && ZeroOrNaN(oc)) T = 0;
      const double B = ZeroOrNaN(oc) ? span * mult / N : std::tan(ClampedAcos(oc)) * (t - g);
      path = std::sqrt(T * T + A * A + B * B);
    }
    if (onePlane) path = W;

    const double dedx = path > 0 || E != 0 ? E / path : kNaN;
    if (std::isnan(dedx) || dedx < 0) {
      m.badPlanes.push_back(p);
      continue;
    }
    m.planes.push_back({dedx, dist, p});
  }
  return m;
}

}  // namespace remid
