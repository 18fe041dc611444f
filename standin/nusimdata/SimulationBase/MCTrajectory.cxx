#include "nusimdata/SimulationBase/MCTrajectory.h"

#include <cmath>
#include <ostream>

#include "cetlib_except/exception.h"

namespace simb {

MCTrajectory::MCTrajectory(const TLorentzVector& position, const TLorentzVector& momentum)
  : ftrajectory{value_type(position, momentum)}
{
}

const TLorentzVector& MCTrajectory::Position(size_type i) const
{
  if (i >= ftrajectory.size())
    throw cet::exception("MCTrajectory") << "trajectory point " << i << " requested, the trajectory has "
                                         << ftrajectory.size() << " points";
  return ftrajectory[i].first;
}

const TLorentzVector& MCTrajectory::Momentum(size_type i) const
{
  if (i >= ftrajectory.size())
    throw cet::exception("MCTrajectory") << "trajectory point " << i << " requested, the trajectory has "
                                         << ftrajectory.size() << " points";
  return ftrajectory[i].second;
}

double MCTrajectory::TotalLength() const
{
  double length = 0;
  for (size_type i = 1; i < ftrajectory.size(); ++i)
    length += (ftrajectory[i].first.Vect() - ftrajectory[i - 1].first.Vect()).Mag();
  return length;
}

namespace {
constexpr std::size_t kMaxSkipped = 256;

struct Point {
  double x, y, z;
};

/// The segment a-b, for the distance of many points from it: the arithmetic of TVector3's
/// (p - (a + t * ab)).Mag() with t = (p - a).Dot(ab) / |ab|^2 clamped to [0, 1], on plain doubles.
struct Segment {
  Segment(const Point& from, const Point& to)
    : a(from), ab{to.x - from.x, to.y - from.y, to.z - from.z}, len2(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z)
  {
  }
  /// Squared distance of p from the segment (from a when the segment has no length).
  double Distance2(const Point& p) const
  {
    const double dx = p.x - a.x, dy = p.y - a.y, dz = p.z - a.z;
    if (len2 == 0) return dx * dx + dy * dy + dz * dz;
    double t = (dx * ab.x + dy * ab.y + dz * ab.z) / len2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = p.x - (a.x + t * ab.x), ey = p.y - (a.y + t * ab.y), ez = p.z - (a.z + t * ab.z);
    return ex * ex + ey * ey + ez * ez;
  }
  Point a, ab;
  double len2;
};

/// sqrt(d2) <= margin, the square root taken only where d2 lies within 1e-9 of margin^2 (sqrt
/// is correctly rounded and monotonic, so the answer is that of the square root everywhere).
struct Within {
  explicit Within(double margin)
    : m(margin), lo(margin > 0 ? margin * margin * (1 - 1e-9) : -1), hi(margin > 0 ? margin * margin * (1 + 1e-9) : -1)
  {
  }
  bool operator()(double d2) const
  {
    if (d2 <= lo) return true;
    if (d2 >= hi && hi >= 0) return false;
    return std::sqrt(d2) <= m;
  }
  double m, lo, hi;
};
}  // namespace

void MCTrajectory::Sparsify(double margin, bool keep_second_to_last)
{
  const size_type n = ftrajectory.size();
  if (n <= 2) return;
  // The last point that must stay before the end.
  const size_type lastFixed = keep_second_to_last ? n - 2 : n - 1;
  std::vector<Point> pos(n);
  for (size_type k = 0; k < n; ++k) {
    const TLorentzVector& p = ftrajectory[k].first;
    pos[k] = Point{p.X(), p.Y(), p.Z()};
  }
  const Within within(margin);
  list_type kept{ftrajectory[0]};
  size_type anchor = 0;
  // Extend the segment from the anchor as long as every point skipped lies within the margin.
  // Each extension re-checks every skipped point, so a segment skips at most kMaxSkipped points
  // (a muon's multiple scattering leaves the margin long before): a track stuck on one spot for
  // a million steps would otherwise cost 10^12 distance computations.
  size_type next = anchor + 1;
  while (next < lastFixed) {
    const size_type candidate = next + 1;
    bool fits = candidate - anchor - 1 <= kMaxSkipped;
    const Segment segment(pos[anchor], pos[candidate]);
    for (size_type k = anchor + 1; k < candidate && fits; ++k) fits = within(segment.Distance2(pos[k]));
    if (!fits) {
      kept.push_back(ftrajectory[next]);
      anchor = next;
    }
    next = candidate;
  }
  for (size_type k = lastFixed; k < n; ++k) kept.push_back(ftrajectory[k]);
  ftrajectory.swap(kept);
}

std::ostream& operator<<(std::ostream& o, const MCTrajectory& t)
{
  for (const auto& [p, m] : t)
    o << "(" << p.X() << "," << p.Y() << "," << p.Z() << "," << p.T() << ") (" << m.Px() << "," << m.Py() << ","
      << m.Pz() << "," << m.E() << ")\n";
  return o;
}

}  // namespace simb
