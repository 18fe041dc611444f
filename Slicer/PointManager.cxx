#include "Slicer/PointManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "Utilities/func/Assert.h"

namespace slicer {

namespace {
// The pitches the score assumes (cm) and the speed of light (cm/ns).
constexpr double kPlanePitch = 6.2;
constexpr double kCellPitch = 4.1;
constexpr double kLightSpeed = 30.0;
// Partners later than this (ns) are not scanned when the skip flag is set.
constexpr double kSkipWindow = 1000.0;
constexpr double kNoDistance = 1e9;
}  // namespace

PointManager::PointManager() = default;

void PointManager::Initalize(double eps, double pepen, double distpen, double opvplpen, bool usepepen)
{
  fEps = eps;
  fPEPen = pepen;
  fDistPenP = distpen / kPlanePitch;
  fDistPenC = distpen / kCellPitch;
  fOpVPlPen = opvplpen;
  fUsePEPen = usepepen;
}

void PointManager::Reset(unsigned int n, bool skip)
{
  fClustIDs.assign(n, -1);
  fNhits = n;
  fTime.clear();
  fTres.clear();
  fPlane.clear();
  fCell.clear();
  fPE.clear();
  fView.clear();
  fTime.reserve(n);
  fTres.reserve(n);
  fPlane.reserve(n);
  fCell.reserve(n);
  fPE.reserve(n);
  fView.reserve(n);
  fSkip = skip;
  NScount = 0;
  RQcount = 0;
}

void PointManager::AddHit(double t, double tres, unsigned int p, unsigned int c, double pe, geo::View_t v)
{
  fTime.push_back(t);
  fTres.push_back(tres);
  fPlane.push_back(p);
  fCell.push_back(c);
  // Truncation toward zero; a negative pulse height (never made by the hit maker) would not fit.
  fPE.push_back(pe > 0 ? static_cast<unsigned int>(pe) : 0u);
  fView.push_back(v);
}

double PointManager::NeighborScore(unsigned int i, unsigned int pt)
{
  ++NScount;
  const double dT = std::abs(fTime[i] - fTime[pt]);
  const double dC = std::abs(static_cast<double>(static_cast<long>(fCell[i]) - static_cast<long>(fCell[pt])));
  const double dP = std::abs(static_cast<double>(static_cast<long>(fPlane[i]) - static_cast<long>(fPlane[pt])));

  double xy, z, r;
  if (fView[i] == fView[pt]) {
    xy = dC / fDistPenC;
    z = dP / fDistPenP;
    r = std::sqrt(kCellPitch * kCellPitch * dC * dC + kPlanePitch * kPlanePitch * dP * dP);
  }
  else {
    xy = 0;
    z = dP / fOpVPlPen;
    r = kPlanePitch * dP;
  }

  double pe = 0;
  if (fUsePEPen) {
    const double qi = fPE[i], qj = fPE[pt];
    double denom = std::sqrt(qi * qi + qj * qj);
    if (denom == 0) denom = 1e-6;
    const double x = fPEPen / denom;
    const double x2 = x * x;
    pe = x2 * x2 * x;  // the fifth power, without the cost of pow
  }

  const double sigma = std::sqrt(fTres[i] * fTres[i] + fTres[pt] * fTres[pt]);
  // Without any resolution the pair can never be close in time; +inf instead of a division by
  // zero keeps invalid operations out of the score.
  if (sigma == 0) return std::numeric_limits<double>::infinity();
  const double t = (dT - r / kLightSpeed) / sigma;
  return (t * t + z * z) + xy * xy + pe;
}

void PointManager::FindNeighbors()
{
  ONYX_ASSERT(fTime.size() == fNhits);
  fNeighborList.assign(fNhits, {});
  for (unsigned int i = 0; i < fNhits; ++i) fNeighborList[i].push_back(i);
  for (unsigned int i = 0; i + 1 < fNhits; ++i) {
    for (unsigned int j = i + 1; j < fNhits; ++j) {
      if (fSkip && fTime[j] - fTime[i] > kSkipWindow) break;
      if (NeighborScore(i, j) <= fEps) {
        fNeighborList[i].push_back(j);
        fNeighborList[j].push_back(i);
      }
    }
  }
}

void PointManager::CleanUpNeighborhood()
{
  ONYX_ASSERT(fNeighborList.size() == fNhits);
  for (unsigned int i = 0; i < fNhits; ++i) {
    std::vector<unsigned int>& list = fNeighborList[i];
    if (list.size() <= 1) continue;
    const bool sameViewNeighbour =
        std::any_of(list.begin() + 1, list.end(), [&](unsigned int n) { return fView[n] == fView[i]; });
    if (sameViewNeighbour) continue;
    for (auto it = list.begin() + 1; it != list.end(); ++it) {
      std::vector<unsigned int>& other = fNeighborList[*it];
      other.erase(std::remove(other.begin() + 1, other.end(), i), other.end());
    }
    list.resize(1);
  }
}

std::vector<unsigned int> PointManager::regionQuery(unsigned int point)
{
  ++RQcount;
  return fNeighborList[point];
}

void PointManager::PreparekDistInfo(unsigned int kmax)
{
  ONYX_ASSERT(kmax >= 1);
  ONYX_ASSERT(fTime.size() == fNhits);
  fkDistList.assign(fNhits, {});
  for (unsigned int i = 0; i < fNhits; ++i) {
    std::vector<double> list(kmax, kNoDistance);
    for (unsigned int j = 0; j < fNhits; ++j) {
      const double score = NeighborScore(i, j);
      if (!(list.back() > score)) continue;
      // Bounded insertion: the list stays sorted and kmax long (a score that is not a number
      // never gets here).
      auto pos = std::upper_bound(list.begin(), list.end(), score);
      list.insert(pos, score);
      list.pop_back();
    }
    fkDistList[i] = std::move(list);
  }
}

void PointManager::DebugPrint() const
{
  std::cout << "\n\n==========\nDebug Print:\n\n"
            << "Number of hits = " << fNhits << "\n"
            << "Number of Neighbor Score calculations = " << NScount << "\n"
            << "Number of Region Queries = " << RQcount << "\n"
            << "\n==========\n\n";
}

}  // namespace slicer
