#include "SimFixtures/func/StraightTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace simfix {

namespace {
constexpr double kLightSpeed = 29.9792458;  // cm/ns
}

bool Box::Contains(const TVector3& p) const
{
  return std::abs(p.X()) <= hw && std::abs(p.Y()) <= hh && p.Z() >= 0 && p.Z() <= len;
}

Box DetectorBox(const geo::GeometryBase& geom)
{
  return Box{geom.DetHalfWidth(), geom.DetHalfHeight(), geom.DetLength()};
}

bool ClipToBox(const Box& box, TVector3& a, TVector3& b)
{
  const TVector3 d = b - a;
  double t0 = 0, t1 = 1;
  const double lo[3] = {-box.hw, -box.hh, 0}, hi[3] = {box.hw, box.hh, box.len};
  for (int k = 0; k < 3; ++k) {
    if (d[k] == 0) {
      if (a[k] < lo[k] || a[k] > hi[k]) return false;
      continue;
    }
    double ta = (lo[k] - a[k]) / d[k], tb = (hi[k] - a[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  const TVector3 a0 = a;
  a = a0 + t0 * d;
  b = a0 + t1 * d;
  return true;
}

std::vector<Chord> CellsAlong(const geo::GeometryBase& geom, TVector3 a, TVector3 b)
{
  std::vector<Chord> out;
  // Stay a hair inside the box so the navigation never starts on the world's edge.
  Box box = DetectorBox(geom);
  box.hw -= 1e-3;
  box.hh -= 1e-3;
  box.len -= 1e-3;
  if (!ClipToBox(box, a, b) || (b - a).Mag() <= 0) return out;
  std::vector<geo::CellOnLine> xs, ys;
  geom.CountCellsOnLine(a, b, xs, ys);
  out.reserve(xs.size() + ys.size());
  for (const auto* v : {&xs, &ys})
    for (const geo::CellOnLine& c : *v) out.push_back(Chord{c.chan, c.entry, c.exit});
  std::sort(out.begin(), out.end(),
            [&a](const Chord& l, const Chord& r) { return (l.entry - a).Mag2() < (r.entry - a).Mag2(); });
  return out;
}

double DEdx(int pdg)
{
  switch (std::abs(pdg)) {
    case 12:
    case 14:
    case 16: return 0;
    case 2212:
    case 2112: return 0.004;
    default: return 0.002;
  }
}

double Mass(int pdg)
{
  switch (std::abs(pdg)) {
    case 11: return 0.000510999;
    case 13: return 0.1056584;
    case 211: return 0.1395704;
    case 111: return 0.1349768;
    case 2212: return 0.9382721;
    case 2112: return 0.9395654;
    default: return 0;
  }
}

double MomentumFromKE(double m, double ke) { return std::sqrt(ke * ke + 2 * ke * m); }

double Speed(double m, double ke)
{
  if (m <= 0) return kLightSpeed;
  const double e = ke + m;
  return kLightSpeed * MomentumFromKE(m, ke) / e;
}

}  // namespace simfix
