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
  return SortedWindowScore(r, spread);
}

unsigned int TimingFitAlg::SortedWindowScore(const std::vector<double>& r, double* spread) const
{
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

  // Neighbouring inverse speeds order the residuals nearly alike: each speed's residuals are
  // made in the previous speed's sorted order and sorted by insertion. The sorted values, hence
  // every score, are those of a fresh sort.
  fOrder.resize(n);
  for (std::size_t i = 0; i < n; ++i) fOrder[i] = static_cast<unsigned int>(i);
  fResid.resize(n);
  double bestSpread = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < fGrid.size(); ++k) {
    const double u = fGrid[k];
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned int h = fOrder[i];
      const double r = t[h] - u * s[h];
      std::size_t j = i;
      for (; j > 0 && fResid[j - 1] > r; --j) {
        fResid[j] = fResid[j - 1];
        fOrder[j] = fOrder[j - 1];
      }
      fResid[j] = r;
      fOrder[j] = h;
    }
    double spread = 0;
    const double score = SortedWindowScore(fResid, &spread);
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

namespace {

/// Consecutive segments whose (x, y, z) box is tested before the segments themselves.
constexpr std::size_t kSegmentsPerBox = 8;

struct SegmentBox {
  double lo[3], hi[3];
  bool finite;
};

/// Distance squared of (v, z) from segment k of the trajectory in view iv and the fraction along
/// it of the nearest point. A segment seen end-on in this view: its middle.
inline double SegmentD2(const std::vector<TVector3>& traj, std::size_t k, int iv, double hv, double hz, double& f)
{
  const double av = traj[k][iv], az = traj[k].Z();
  const double dv = traj[k + 1][iv] - av, dz = traj[k + 1].Z() - az;
  const double l2 = dv * dv + dz * dz;
  f = l2 > 0 ? std::clamp(((hv - av) * dv + (hz - az) * dz) / l2, 0.0, 1.0) : 0.5;
  const double ev = av + f * dv - hv, ez = az + f * dz - hz;
  return ev * ev + ez * ez;
}

}  // namespace

std::vector<double> PathPositions(const rb::Track& track, const geo::GeometryBase& geom)
{
  const std::vector<TVector3>& traj = track.Trajectory();
  std::vector<double> cum(traj.size(), 0.0);
  for (std::size_t k = 1; k < traj.size(); ++k) cum[k] = cum[k - 1] + (traj[k] - traj[k - 1]).Mag();

  // Boxes around runs of segments: a run whose box lies farther from the hit than the nearest
  // segment found so far holds no nearer segment and is passed over. The search still finds the
  // first segment of least distance, as a scan of every segment does; a margin of 1 µm keeps boxes
  // within rounding of that distance.
  const std::size_t nSeg = traj.size() < 2 ? 0 : traj.size() - 1;
  std::vector<SegmentBox> boxes((nSeg + kSegmentsPerBox - 1) / kSegmentsPerBox);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    SegmentBox& box = boxes[b];
    const std::size_t k0 = b * kSegmentsPerBox, k1 = std::min(nSeg, k0 + kSegmentsPerBox);
    box.finite = true;
    for (int c = 0; c < 3; ++c) box.lo[c] = box.hi[c] = traj[k0][c];
    for (std::size_t k = k0; k <= k1; ++k)
      for (int c = 0; c < 3; ++c) {
        const double x = traj[k][c];
        box.finite = box.finite && std::isfinite(x);
        box.lo[c] = std::min(box.lo[c], x);
        box.hi[c] = std::max(box.hi[c], x);
      }
  }

  std::vector<double> s;
  s.reserve(track.NCell());
  std::size_t seedBox = 0;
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
    double bestD2 = std::numeric_limits<double>::infinity(), bestF = 0;
    std::size_t bestK = nSeg;
    auto scanBox = [&](std::size_t b) {
      const std::size_t k0 = b * kSegmentsPerBox, k1 = std::min(nSeg, k0 + kSegmentsPerBox);
      for (std::size_t k = k0; k < k1; ++k) {
        double f;
        const double d2 = SegmentD2(traj, k, iv, hv, hz, f);
        if (d2 < bestD2 || (d2 == bestD2 && k < bestK)) {
          bestD2 = d2;
          bestF = f;
          bestK = k;
        }
      }
    };
    // The previous hit's run first: neighbouring hits are mostly near the same segments.
    scanBox(seedBox);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (b == seedBox) continue;
      const SegmentBox& box = boxes[b];
      if (box.finite && std::isfinite(hv) && std::isfinite(hz) && bestD2 < std::numeric_limits<double>::infinity()) {
        const double ev = std::max({box.lo[iv] - hv, 0.0, hv - box.hi[iv]});
        const double ez = std::max({box.lo[2] - hz, 0.0, hz - box.hi[2]});
        const double reach = std::sqrt(bestD2) + 1e-4 + 1e-9 * (std::abs(hv) + std::abs(hz));
        if (ev * ev + ez * ez > reach * reach) continue;
      }
      scanBox(b);
    }
    if (bestK < nSeg) seedBox = bestK / kSegmentsPerBox;
    s.push_back(bestK < nSeg ? cum[bestK] + bestF * (cum[bestK + 1] - cum[bestK]) : 0.0);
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
