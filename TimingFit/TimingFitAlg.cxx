#include "TimingFit/TimingFitAlg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace tf {

namespace {
// The standard fit: a 12 ns window (about twice the hit-time resolution of good timing), inverse
// speeds from -3/c to +3/c in steps of 1/(10 c). docs/timing-fit.md says how they were chosen.
constexpr double kStandardWindowNS = 12;
constexpr unsigned int kStandardStepsPerC = 10;
constexpr unsigned int kStandardMaxOverC = 3;
}  // namespace

TimingFitAlg::TimingFitAlg() : TimingFitAlg(kStandardWindowNS, kStandardStepsPerC, kStandardMaxOverC) {}

TimingFitAlg::TimingFitAlg(double windowNS, unsigned int stepsPerC, unsigned int maxInvSpeedOverC)
  : fWindowNS(windowNS)
{
  if (!(windowNS > 0) || stepsPerC == 0 || maxInvSpeedOverC == 0)
    throw cet::exception("TimingFitAlg") << "timing-fit window " << windowNS << " ns, " << stepsPerC
                                         << " steps per 1/c and range " << maxInvSpeedOverC
                                         << "/c: all must be positive\n";
  const int kmax = static_cast<int>(stepsPerC * maxInvSpeedOverC);
  for (int k = -kmax; k <= kmax; ++k) fGrid.push_back(k / (kC * stepsPerC));
  // k = +-stepsPerC gives exactly +-1/c: the same division as below.
  fFwdIndex = static_cast<std::size_t>(kmax + static_cast<int>(stepsPerC));
  fRevIndex = static_cast<std::size_t>(kmax - static_cast<int>(stepsPerC));
  fGrid[fFwdIndex] = 1 / kC;
  fGrid[fRevIndex] = -1 / kC;
}

unsigned int TimingFitAlg::WindowScore(std::vector<double>& r, double* spread) const
{
  std::sort(r.begin(), r.end());
  unsigned int best = 0;
  double bestSpread = std::numeric_limits<double>::infinity();
  std::size_t j = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    while (r[i] - r[j] > fWindowNS) ++j;
    const auto count = static_cast<unsigned int>(i - j + 1);
    const double s = r[i] - r[j];
    if (count > best || (count == best && s < bestSpread)) {
      best = count;
      bestSpread = s;
    }
  }
  if (spread) *spread = best ? bestSpread : 0;
  return best;
}

TimingFitResult TimingFitAlg::Fit(const std::vector<double>& s, const std::vector<double>& t,
                                  unsigned int nPlanes) const
{
  TimingFitResult res;
  const std::size_t n = std::min(s.size(), t.size());
  if (n < 3 || nPlanes < 2) return res;
  const auto [lo, hi] = std::minmax_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  if (!(*hi - *lo > 0)) return res;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(s[i]) || !std::isfinite(t[i])) return res;

  double bestSpread = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < fGrid.size(); ++k) {
    const double u = fGrid[k];
    fResid.resize(n);
    for (std::size_t i = 0; i < n; ++i) fResid[i] = t[i] - u * s[i];
    double spread = 0;
    const double score = WindowScore(fResid, &spread);
    if (k == fFwdIndex) res.fwdScore = score;
    if (k == fRevIndex) res.revScore = score;
    // Equal scores: the tighter group of times wins, then the first in the grid.
    if (score > res.bestScore || (score == res.bestScore && spread < bestSpread)) {
      res.bestScore = score;
      res.bestInvSpeed = u;
      bestSpread = spread;
    }
  }
  res.valid = true;
  return res;
}

std::vector<double> PathPositions(const rb::Track& track, const geo::GeometryBase& geom)
{
  const std::vector<TVector3>& traj = track.Trajectory();
  std::vector<double> cum(traj.size(), 0.0);
  for (std::size_t k = 1; k < traj.size(); ++k) cum[k] = cum[k - 1] + (traj[k] - traj[k - 1]).Mag();

  std::vector<double> s;
  s.reserve(track.NCell());
  for (unsigned int i = 0; i < track.NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = track.Cell(i);
    const geo::PlaneGeo* plane = geom.Plane(hit->Plane());
    const geo::CellGeo* cell = plane->Cell(hit->Cell());
    if (!cell || traj.size() < 2) {
      s.push_back(traj.empty() || !cell ? std::numeric_limits<double>::quiet_NaN() : 0.0);
      continue;
    }
    double xyz[3];
    cell->GetCenter(xyz);
    const int iv = plane->View() == geo::kY ? 1 : 0;
    const double hv = xyz[iv], hz = xyz[2];
    double bestD2 = std::numeric_limits<double>::infinity(), bestS = 0;
    for (std::size_t k = 0; k + 1 < traj.size(); ++k) {
      const double av = traj[k][iv], az = traj[k].Z();
      const double dv = traj[k + 1][iv] - av, dz = traj[k + 1].Z() - az;
      const double l2 = dv * dv + dz * dz;
      // A segment seen end-on in this view: its middle.
      const double f = l2 > 0 ? std::clamp(((hv - av) * dv + (hz - az) * dz) / l2, 0.0, 1.0) : 0.5;
      const double ev = av + f * dv - hv, ez = az + f * dz - hz;
      const double d2 = ev * ev + ez * ez;
      if (d2 < bestD2) {
        bestD2 = d2;
        bestS = cum[k] + f * (cum[k + 1] - cum[k]);
      }
    }
    s.push_back(bestS);
  }
  return s;
}

TimingFitResult TimingFitAlg::HoughFit(const rb::Track& track, const geo::GeometryBase& geom) const
{
  if (track.NCell() < 3 || track.NTrajectoryPoints() < 2) return TimingFitResult{};
  std::set<unsigned short> planes;
  fT.clear();
  for (unsigned int i = 0; i < track.NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = track.Cell(i);
    if (hit->Plane() >= geom.NPlanes()) return TimingFitResult{};  // a hit of another detector
    planes.insert(hit->Plane());
    fT.push_back(hit->TNS());
  }
  fS = PathPositions(track, geom);
  return Fit(fS, fT, static_cast<unsigned int>(planes.size()));
}

TimingFitResult TimingFitAlg::HoughFit(const rb::Track* track) const
{
  if (!track) return TimingFitResult{};
  return HoughFit(*track, *art::ServiceHandle<geo::Geometry>());
}

}  // namespace tf
