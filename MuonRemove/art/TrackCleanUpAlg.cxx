/*
 * Splits the energy of a track near its vertex between the muon and whatever overlaps it, and
 * returns hits with the muon's share as weight. FillPlaneTables sorts the track's hits and derives
 * energy, path length and dE/dx per plane; ComputeVertexRegion uses these to find where the vertex
 * region ends in each view. CleanUpTrack then walks the planes up to there, trimming those above
 * the MIP range and topping up those below it from nearby slice hits. The tables are members
 * refilled for each track, so the helpers that read them depend on the latest fill.
 */
#include "MuonRemove/art/TrackCleanUpAlg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "Calibrator/Calibrator.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/detail/CellCenter.h"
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

// Classes dE/dx as -1 for NaN, 0 below the MIP range, 1 inside it with both ends included, and 2
// above. With a range of 1 to 2, a value of 2 gives 1 and 2.5 gives 2. NaN is tested first because
// it would fail both comparisons and come out as 2.
int TrackCleanUpAlg::IsMIP(double dedx) const
{
  if (std::isnan(dedx)) return -1;
  if (dedx < fMipRangeLow) return 0;
  if (dedx <= fMipRangeHigh) return 1;
  return 2;
}

// Reads the sorted tables, so the plane has to lie inside them. A cell with uncalibrated hits
// alone gives 0.
double TrackCleanUpAlg::CellEnergy(int plane, unsigned int cell) const
{
  // The last calibrated hit of the cell wins, as when a table keyed by (plane, cell) was filled in
  // plane-and-cell order.
  for (unsigned int i = fPlaneBegin[plane + 1]; i-- > fPlaneBegin[plane];)
    if (fSortedCalibrated[i] && fSortedHits[i]->Cell() == cell) return fSortedGeV[i];
  return 0;
}

// Remembers one track point per plane to spare repeated interpolation. The entry counts only for
// exactly the same z, and another z replaces it. FillPlaneTables clears the entries, without which
// a new track could get the old one's points.
void TrackCleanUpAlg::TrackXY(const rb::Track& track, int plane, double z, double& x, double& y)
{
  const std::size_t p = static_cast<std::size_t>(plane);
  if (p < fHasXY.size() && fHasXY[p] && fPlaneZ[p] == z) {
    x = fPlaneX[p];
    y = fPlaneY[p];
    return;
  }
  track.InterpolateXY(z, x, y);
  if (p < fHasXY.size()) fPlaneZ[p] = z, fPlaneX[p] = x, fPlaneY[p] = y, fHasXY[p] = 1;
}

rb::RecoHit TrackCleanUpAlg::TrackRecoHit(const rb::Track& track, const art::Ptr<rb::CellHit>& hit)
{
  // Track::W: the track's other coordinate at the cell's z; a track of another type or with
  // fewer than two points keeps its own W.
  if (typeid(track) != typeid(rb::Track) || track.NTrajectoryPoints() < 2) return track.RecoHit(hit);
  double xyz[3];
  rb::detail::CellCenter(*fgeom, hit->Plane(), hit->Cell(), xyz);
  double x, y;
  TrackXY(track, hit->Plane(), xyz[2], x, y);
  return art::ServiceHandle<calib::Calibrator>()->MakeRecoHit(*hit, hit->View() == geo::kX ? y : x);
}

// Adds to the plane's balance: positive for energy taken from the muon, negative for slice energy
// given to it. The flag marks the plane as touched even if its sum returns to 0.
void TrackCleanUpAlg::AddExtra(int plane, float e)
{
  fExtraPlane[plane] += e;
  fHasExtra[plane] = 1;
}

// A plane outside the table or without an entry reads as 0, which lets ComputeVertexRegion look
// past the last plane of the track.
double TrackCleanUpAlg::PlaneValue(const std::vector<double>& table, const std::vector<char>& has, int plane) const
{
  if (plane < 0 || static_cast<std::size_t>(plane) >= table.size() || !has[plane]) return 0;
  return table[plane];
}

// Rebuilds the per-plane tables for one track. Plane p owns the sorted positions from
// fPlaneBegin[p] up to but excluding fPlaneBegin[p + 1], so that table has one entry more than
// there are planes. An empty track leaves the others with size zero.
void TrackCleanUpAlg::FillPlaneTables(const rb::Track& track)
{
  fPlanes.clear();
  fPlanesX.clear();
  fPlanesY.clear();
  fSortedHits.clear();
  fSortedGeV.clear();
  fSortedCalibrated.clear();
  const art::PtrVector<rb::CellHit> all = track.AllCells();
  unsigned int maxPlane = 0;
  for (const auto& h : all) maxPlane = std::max<unsigned int>(maxPlane, h->Plane());
  const std::size_t nTable = all.empty() ? 0 : maxPlane + 1;
  for (auto* t : {&fPlaneEnergy, &fPlaneTrkLength, &fPlaneDeDx}) t->assign(nTable, 0.0);
  for (auto* t : {&fHasEnergy, &fHasLength, &fHasDeDx}) t->assign(nTable, 0);
  fPlaneBegin.assign(nTable + 1, 0);
  fPlaneZ.resize(nTable);
  fPlaneX.resize(nTable);
  fPlaneY.resize(nTable);
  fHasXY.assign(nTable, 0);
  if (all.empty()) return;

  // Plane-and-cell order: hits counted into their planes (a stable pass), each plane ordered by
  // cell. Distinct keys have one sorted order, so this is the order the sort of the hits gives;
  // where two hits share plane and cell, the same sort as ever orders them.
  using Key = HitKey;
  const auto less = [](const Key& a, const Key& b) { return a.plane != b.plane ? a.plane < b.plane : a.cell < b.cell; };
  std::vector<Key>& keys = fKeys;
  keys.resize(all.size());
  // Counts go one place to the right, so that the running sum turns them into start positions.
  // Hits in planes 3, 5, 3 give starts of 0 for plane 3 and 2 for planes 4 and 5, and an end of 3:
  // plane 4 is empty.
  for (unsigned int i = 0; i < all.size(); ++i) ++fPlaneBegin[all[i]->Plane() + 1];
  for (std::size_t p = 0; p < nTable; ++p) fPlaneBegin[p + 1] += fPlaneBegin[p];
  {
    std::vector<unsigned int> next(fPlaneBegin.begin(), fPlaneBegin.end() - 1);
    for (unsigned int i = 0; i < all.size(); ++i) keys[next[all[i]->Plane()]++] = {all[i]->Plane(), all[i]->Cell(), i};
  }
  bool distinct = true;
  for (std::size_t p = 0; p < nTable && distinct; ++p) {
    const auto b = keys.begin() + fPlaneBegin[p], e = keys.begin() + fPlaneBegin[p + 1];
    for (auto it = b; it != e; ++it)  // insertion by cell: planes hold a few hits
      for (auto j = it; j != b && less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
    for (auto it = b; it != e && it + 1 != e && distinct; ++it) distinct = less(*it, *(it + 1));
  }
  if (!distinct) {
    // std::sort is not stable, so its result for equal keys depends on the starting order: the
    // keys are put back in track order first.
    for (unsigned int i = 0; i < all.size(); ++i) keys[i] = {all[i]->Plane(), all[i]->Cell(), i};
    std::sort(keys.begin(), keys.end(), less);
  }
  fSortedHits.reserve(all.size());
  for (const Key& k : keys) fSortedHits.push_back(all[k.index]);

  fSortedGeV.resize(all.size());
  fSortedCalibrated.resize(all.size());
  for (std::size_t i = 0; i < fSortedHits.size(); ++i) {
    const rb::RecoHit rh = TrackRecoHit(track, fSortedHits[i]);
    fSortedCalibrated[i] = rh.IsCalibrated();
    fSortedGeV[i] = rh.IsCalibrated() ? rh.GeV() : 0;
  }

  // With hits in a single plane the track's own length and energy stand in for the plane's, and
  // the path calculation below is skipped.
  const unsigned int minPlane = keys.front().plane;
  if (minPlane == maxPlane) {
    fPlanes.push_back(static_cast<int>(minPlane));
    (fgeom->Plane(minPlane)->View() == geo::kX ? fPlanesX : fPlanesY).push_back(static_cast<int>(minPlane));
    const double len = track.TotalLength(), e = track.TotalGeV();
    fPlaneTrkLength[minPlane] = len;
    fPlaneEnergy[minPlane] = e;
    fPlaneDeDx[minPlane] = Ratio(e, len);
    fHasLength[minPlane] = fHasEnergy[minPlane] = fHasDeDx[minPlane] = 1;
    return;
  }

  for (std::size_t i = 0; i < fSortedHits.size(); ++i) {
    const unsigned int p = fSortedHits[i]->Plane();
    if (fPlanes.empty() || fPlanes.back() != static_cast<int>(p)) fPlanes.push_back(static_cast<int>(p));
    // One entry per hit, as the view lists have always had.
    (fgeom->Plane(p)->View() == geo::kX ? fPlanesX : fPlanesY).push_back(static_cast<int>(p));
    if (fSortedCalibrated[i]) fPlaneEnergy[p] += fSortedGeV[i], fHasEnergy[p] = 1;
  }

  const double dirZ = track.Dir().Z();
  for (const int ip : fPlanes) {
    const unsigned int p = static_cast<unsigned int>(ip);
    const geo::PlaneGeo* plane = fgeom->Plane(p);
    const double cellDepth = 2 * plane->Cell(0)->HalfD();
    double len;
    if (dirZ > -0.2 && dirZ < 0.2) {
      // A steep track: the path runs across the plane, over the span of cells it lit (the
      // plane's hits are in cell order).
      const unsigned int lo = fSortedHits[fPlaneBegin[p]]->Cell(), hi = fSortedHits[fPlaneBegin[p + 1] - 1]->Cell();
      len = (hi - lo + 1) * cellDepth;
    }
    else {
      // All cells of a plane share z: a plane with fewer than 11 cells uses its last cell.
      const unsigned int ref = std::min(10u, plane->Ncells() - 1);
      const double z0 = CellCenter(plane, ref).Z(), d = plane->Cell(0)->HalfD();
      double x1, y1, x2, y2;
      // Not through TrackXY: the plane's entry stays at its cells' z for the sort and the
      // calibration of candidates.
      track.InterpolateXY(z0 - d, x1, y1);
      track.InterpolateXY(z0 + d, x2, y2);
      // The straight distance between the track's points at the front and back of the cells, so a
      // slant lengthens it: a shift of 3 in x over a depth of 4 gives 5.
      len = (TVector3(x2, y2, z0 + d) - TVector3(x1, y1, z0 - d)).Mag();
    }
    fPlaneTrkLength[p] = len;
    fHasLength[p] = 1;
    fPlaneDeDx[p] = Ratio(PlaneValue(fPlaneEnergy, fHasEnergy, ip), len);
    fHasDeDx[p] = 1;
  }
}

std::map<unsigned int, double> TrackCleanUpAlg::DeDxInPlane(const rb::Track& track)
{
  FillPlaneTables(track);
  std::map<unsigned int, double> out;
  for (const int p : fPlanes) out[static_cast<unsigned int>(p)] = fPlaneDeDx[p];
  return out;
}

// Finds the last plane of the vertex region in each view: the first plane whose following planes
// all read below the cut-off. A view without such a plane takes its last one, and a view without
// hits gets -1. A given cutOff stays in force for later calls.
void TrackCleanUpAlg::ComputeVertexRegion(const rb::Track& track, int vertexRegion[2], double* cutOff)
{
  if (cutOff) fVertexRegionDeDxCutOff = static_cast<float>(*cutOff);
  FillPlaneTables(track);
  fAvgDeDx.assign(fPlaneDeDx.size(), 0.0);
  fHasAvg.assign(fPlaneDeDx.size(), 0);
  vertexRegion[0] = vertexRegion[1] = -1;
  if (track.NCell() == 0) return;

  const std::vector<int>* lists[2] = {&fPlanesX, &fPlanesY};
  for (int v = 0; v < 2; ++v) {
    const std::vector<int>& L = *lists[v];
    const int n = static_cast<int>(L.size());
    // The lists hold one entry per hit, so a plane with two hits fills two of the three places.
    // From 4, 4, 6, 8 plane 4 first gets the mean over 4, 4, 6, which the mean over 4, 6, 8 then
    // overwrites.
    for (int i = 0; i + 2 < n; ++i) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += static_cast<float>(PlaneValue(fPlaneDeDx, fHasDeDx, L[i + k]));
      fAvgDeDx[L[i]] = sum / 3;
      fHasAvg[L[i]] = 1;
    }
    const bool averaged = n > 7;
    const std::vector<double>& table = averaged ? fAvgDeDx : fPlaneDeDx;
    const std::vector<char>& has = averaged ? fHasAvg : fHasDeDx;
    const int ahead = averaged ? 4 : 3;
    for (int i = 0; i + 3 < n; ++i) {
      const int p = L[i];
      bool clean = true;
      // NaN fails the comparison and so counts as not below the cut-off.
      for (int k = 1; k <= ahead && clean; ++k) clean = PlaneValue(table, has, p + k) < fVertexRegionDeDxCutOff;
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

// Relies on the index that CleanUpTrack builds over the track's own hits, so it must get that same
// list. Slice hits appended later are not in the index, and a plane beyond it changes nothing.
std::vector<rb::WeightedHit>& TrackCleanUpAlg::ResetHitWeight(std::vector<rb::WeightedHit>& hits,
                                                               const art::Ptr<rb::CellHit>& hit,
                                                               const float& weight) const
{
  const std::size_t p = hit->Plane();
  if (p + 1 >= fListBegin.size()) return hits;
  for (unsigned int k = fListBegin[p]; k < fListBegin[p + 1]; ++k) {
    const std::size_t i = fListIndex[k];
    if (i < hits.size() && *hits[i].hit == *hit) hits[i].weight = weight;
  }
  return hits;
}

// Orders the hits of one plane by distance from the track, nearest first, with an exchange sort
// over three parallel arrays: hits, centres and distances have to be swapped together.
void TrackCleanUpAlg::SortByDistFromTrack(std::vector<art::Ptr<rb::CellHit>>& hits, const rb::Track& track,
                                          int plane)
{
  const geo::PlaneGeo* pl = fgeom->Plane(static_cast<unsigned int>(plane));
  fCenters.clear();
  for (const auto& h : hits) fCenters.push_back(CellCenter(pl, h->Cell()));
  fDist.resize(hits.size());
  TVector3 onTrack;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const TVector3& ci = fCenters[i];
    // The cells of a plane mostly share z: the track's point there, and the distances of the
    // hits still to be placed from it, are found once per z.
    if (i == 0 || ci.Z() != onTrack.Z()) {
      double x, y;
      TrackXY(track, plane, ci.Z(), x, y);
      onTrack.SetXYZ(x, y, ci.Z());
      for (std::size_t j = i; j < hits.size(); ++j) fDist[j] = static_cast<float>((fCenters[j] - onTrack).Mag());
    }
    float di = fDist[i];
    for (std::size_t j = i + 1; j < hits.size(); ++j) {
      const float dj = fDist[j];
      if (di > dj) {
        std::swap(hits[i], hits[j]);
        std::swap(fCenters[i], fCenters[j]);
        std::swap(fDist[i], fDist[j]);
        di = dj;
      }
    }
  }
}

// Returns the track's hits weighted by the muon's share, plus slice hits that top up planes short
// of a muon. Track hits past the vertex region keep weight 1, as do those in planes classed 1 or
// -1. Overrides stay in the members for later calls, while the extra energies and the side list
// are reset at each call.
std::vector<rb::WeightedHit> TrackCleanUpAlg::CleanUpTrack(const rb::Track& track, const rb::Cluster& slice,
                                                           double* mipRangeHigh, double* mipRangeLow,
                                                           double* mipValue, double* cutOff)
{
  if (mipRangeHigh) fMipRangeHigh = static_cast<float>(*mipRangeHigh);
  if (mipRangeLow) fMipRangeLow = static_cast<float>(*mipRangeLow);
  if (mipValue) fMipValue = static_cast<float>(*mipValue);
  fExtraEOnTrack = 0;
  fCleanUpWeightedHits.clear();
  const double mip = fMipValue;

  int region[2];
  ComputeVertexRegion(track, region, cutOff);
  fExtraPlane.assign(fPlaneBegin.size(), 0.f);
  fHasExtra.assign(fPlaneBegin.size(), 0);

  std::vector<rb::WeightedHit> trackHits;
  trackHits.reserve(track.NCell());
  for (unsigned int i = 0; i < track.NCell(); ++i) trackHits.emplace_back(track.Cell(i), 1);
  // The list's positions grouped by plane, in list order within a plane.
  fListBegin.assign(fPlaneBegin.size(), 0);
  for (const auto& wh : trackHits) ++fListBegin[wh.hit->Plane() + 1];
  for (std::size_t p = 1; p < fListBegin.size(); ++p) fListBegin[p] += fListBegin[p - 1];
  fListIndex.resize(trackHits.size());
  {
    std::vector<unsigned int> next(fListBegin.begin(), fListBegin.end() - (fListBegin.empty() ? 0 : 1));
    for (std::size_t i = 0; i < trackHits.size(); ++i) fListIndex[next[trackHits[i].hit->Plane()]++] = i;
  }

  // Slice hits per plane (slice order within a plane), indexed once: candidates of a plane are
  // found without a slice scan.
  bool sliceIndexed = false;

  bool clean[2] = {false, false};
  for (const int p : fPlanes) {
    if (clean[0] && clean[1]) break;
    const int v = fgeom->Plane(static_cast<unsigned int>(p))->View() == geo::kX ? 0 : 1;
    // Planes ascend, so once a view has passed its region all its later planes have too; the loop
    // ends when both views are through.
    if (p > region[v]) {
      clean[v] = true;
      continue;
    }
    const double len = PlaneValue(fPlaneTrkLength, fHasLength, p);
    // The energy expected from the muon alone, and the target for both branches below: a path of 5
    // at 2 per unit length gives 10.
    const double eDep = len * mip;
    const int cls = IsMIP(PlaneValue(fPlaneDeDx, fHasDeDx, p));
    const auto planeBegin = fSortedHits.begin() + fPlaneBegin[p], planeEnd = fSortedHits.begin() + fPlaneBegin[p + 1];

    if (cls == 2) {
      std::vector<art::Ptr<rb::CellHit>>& sorted = fScratch;
      sorted.assign(planeBegin, planeEnd);
      SortByDistFromTrack(sorted, track, p);
      float trialE = 0;
      for (std::size_t j = 0; j < sorted.size(); ++j) {
        const double eh = CellEnergy(p, sorted[j]->Cell());
        trialE += static_cast<float>(eh);
        const int c = IsMIP(Ratio(trialE, len));
        if (c == 0) {
          fCleanUpWeightedHits.emplace_back(sorted[j], 1);
          continue;
        }
        // The muon's energy is reached, so the hits farther from the track lose their weight and
        // their energy counts as extra.
        for (std::size_t k = j + 1; k < sorted.size(); ++k) {
          const float zero = 0;
          ResetHitWeight(trackHits, sorted[k], zero);
          fCleanUpWeightedHits.emplace_back(sorted[k], 0);
          const double ek = CellEnergy(p, sorted[k]->Cell());
          fExtraEOnTrack += static_cast<float>(ek);
          AddExtra(p, static_cast<float>(ek));
        }
        if (c == 2) {
          // The part of eDep still missing before this hit. With length 5, eDep 10, a range of 1.5
          // to 2.5 and hits of 6 and 8, the first gives 1.2 and stays whole, the sum 14 gives 2.8.
          // So 8 + 10 - 14 = 4 goes to the muon, weight 4 / 8 = 0.5, and 4 is extra. The weight
          // stays between 0 and 1 as long as fMipValue lies inside the MIP range.
          const double muonPart = eh + eDep - trialE;
          const float weight = eh > 0 ? static_cast<float>(muonPart / eh) : 0.f;
          ResetHitWeight(trackHits, sorted[j], weight);
          fCleanUpWeightedHits.emplace_back(sorted[j], weight);
          fExtraEOnTrack += static_cast<float>(eh - muonPart);
          AddExtra(p, static_cast<float>(eh - muonPart));
        }
        break;
      }
    }
    else if (cls == 0) {
      if (!sliceIndexed) {
        std::size_t nSlicePlanes = 0;
        for (unsigned int i = 0; i < slice.NCell(); ++i)
          nSlicePlanes = std::max<std::size_t>(nSlicePlanes, slice.Cell(i)->Plane() + 1u);
        fSliceBegin.assign(nSlicePlanes + 1, 0);
        for (unsigned int i = 0; i < slice.NCell(); ++i) ++fSliceBegin[slice.Cell(i)->Plane() + 1];
        for (std::size_t q = 1; q < fSliceBegin.size(); ++q) fSliceBegin[q] += fSliceBegin[q - 1];
        fSliceHits.resize(slice.NCell());
        std::vector<unsigned int> next(fSliceBegin.begin(), fSliceBegin.end() - 1);
        for (unsigned int i = 0; i < slice.NCell(); ++i) {
          const art::Ptr<rb::CellHit> h = slice.Cell(i);
          fSliceHits[next[h->Plane()]++] = h;
        }
        sliceIndexed = true;
      }
      std::vector<art::Ptr<rb::CellHit>>& candidates = fCandidates;
      candidates.clear();
      if (static_cast<std::size_t>(p) + 1 < fSliceBegin.size())
        for (unsigned int i = fSliceBegin[p]; i < fSliceBegin[p + 1]; ++i) {
          const art::Ptr<rb::CellHit>& h = fSliceHits[i];
          bool onTrack = false;
          for (auto t = planeBegin; t != planeEnd; ++t) onTrack = onTrack || **t == *h;
          bool seen = false;
          for (const auto& c : candidates) seen = seen || *c == *h;
          // Hits are compared by value, and one that is on the track or already listed is refused,
          // or its energy would be counted twice.
          if (!onTrack && !seen) candidates.push_back(h);
        }
      SortByDistFromTrack(candidates, track, p);
      float trialE = static_cast<float>(PlaneValue(fPlaneEnergy, fHasEnergy, p));
      for (const auto& cand : candidates) {
        bool near = false;
        for (auto t = planeBegin; t != planeEnd; ++t) {
          // Cells up to four away from a track hit qualify: for track cell 20, cells 16 to 24. The
          // casts to int let the difference go negative.
          const int dc = static_cast<int>(cand->Cell()) - static_cast<int>((*t)->Cell());
          near = near || (dc >= -4 && dc <= 4);
        }
        if (!near) continue;
        const rb::RecoHit rh = TrackRecoHit(track, cand);
        if (!rh.IsCalibrated()) continue;
        const double e = rh.GeV();
        trialE += static_cast<float>(e);
        const int c = IsMIP(Ratio(trialE, len));
        if (c == 0 || c == 1) {
          trackHits.emplace_back(cand, 1);
          fCleanUpWeightedHits.emplace_back(cand, 1);
          fExtraEOnTrack -= static_cast<float>(e);
          AddExtra(p, -static_cast<float>(e));
          if (c == 1) break;
        }
        else if (c == 2) {
          // The same share as in the trimming above: 4 on the plane, eDep 10 and a hit of 12 give
          // 12 + 10 - 16 = 6, so the hit joins with weight 0.5.
          const float tempEnergy = static_cast<float>(e + eDep - trialE);
          trackHits.emplace_back(cand, e > 0 ? tempEnergy / e : 0.0);
          fExtraEOnTrack -= tempEnergy;
          AddExtra(p, -tempEnergy);
          break;
        }
      }
    }
  }
  return trackHits;
}

// Runs the whole clean-up and returns the net energy: positive when more was taken from the muon
// than was given to it from the slice.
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
  std::map<int, float> planes;
  // Planes come in ascending order, so the hint at the end fits; planes the clean-up did not alter
  // have no entry.
  for (std::size_t p = 0; p < fHasExtra.size(); ++p)
    if (fHasExtra[p]) planes.emplace_hint(planes.end(), static_cast<int>(p), fExtraPlane[p]);
  return planes;
}

// The list is a record of the planes worked on: those already in the MIP range and those past the
// vertex region are missing from it.
std::vector<rb::WeightedHit> TrackCleanUpAlg::CleanUpWeightedHits(const rb::Track& t, const rb::Cluster& s,
                                                                  double* h, double* l, double* m, double* c)
{
  CleanUpTrack(t, s, h, l, m, c);
  return fCleanUpWeightedHits;
}

}  // namespace murem
