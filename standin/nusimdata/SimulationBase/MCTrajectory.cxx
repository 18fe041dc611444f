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

/// The segment a-b, for the distance of many points from it.
struct Segment {
  Segment(const TVector3& from, const TVector3& to) : a(from), ab(to - from), len2(ab.Mag2()) {}
  /// Distance of p from the segment (from a when the segment has no length).
  double Distance(const TVector3& p) const
  {
    if (len2 == 0) return (p - a).Mag();
    double t = (p - a).Dot(ab) / len2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return (p - (a + t * ab)).Mag();
  }
  TVector3 a, ab;
  double len2;
};
}  // namespace

void MCTrajectory::Sparsify(double margin, bool keep_second_to_last)
{
  const size_type n = ftrajectory.size();
  if (n <= 2) return;
  // The last point that must stay before the end.
  const size_type lastFixed = keep_second_to_last ? n - 2 : n - 1;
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
    const Segment segment(ftrajectory[anchor].first.Vect(), ftrajectory[candidate].first.Vect());
    for (size_type k = anchor + 1; k < candidate && fits; ++k)
      fits = segment.Distance(ftrajectory[k].first.Vect()) <= margin;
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
