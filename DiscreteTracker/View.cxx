#include "DiscreteTracker/View.h"

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dt {

void Channel::MarkHitFound()
{
  ONYX_ASSERT(fType == kHit);
  fType = kFound;
}

art::Ptr<rb::CellHit> Channel::GetHit() const
{
  ONYX_ASSERT(fType == kHit);
  return fHit;
}

View::View(art::PtrVector<rb::CellHit> chits, bool considerBadChans)
{
  ONYX_ASSERT(!chits.empty());
  fGeoView = chits[0]->View();

  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<chaninfo::BadChanList> badChans;
  Chunk::SyncCellTable(*geom);
  fChans.resize(geom->NPlanes());

  const rb::Cluster clust(chits, 0);
  const unsigned int minPlane = clust.MinPlane(fGeoView), maxPlane = clust.MaxPlane(fGeoView);
  for (unsigned int p : geom->GetPlanesByView(fGeoView))
    if (p >= minPlane && p <= maxPlane) fPlanes.insert(p);

  const unsigned int minHitCell = clust.MinCell(fGeoView), maxHitCell = clust.MaxCell(fGeoView);
  fMinCell = std::max(minHitCell, 1u) - 1;

  for (unsigned int plane : fPlanes) {
    ONYX_ASSERT(plane < geom->NPlanes());
    // Each plane is cut at its own cell count: detectors whose planes differ in size (a muon
    // catcher behind the main planes) would otherwise get channels for cells that do not exist.
    const int ncells = static_cast<int>(geom->Plane(plane)->Ncells());
    const int hiCell = std::min(static_cast<int>(maxHitCell) + 1, ncells - 1);
    auto& chans = fChans[plane];
    chans.reserve(static_cast<std::size_t>(std::max(hiCell - static_cast<int>(fMinCell) + 1, 0)));
    for (int cell = static_cast<int>(fMinCell); cell <= hiCell; ++cell) {
      chans.emplace_back(static_cast<int>(plane), cell);
      if (considerBadChans && (badChans->IsBad(static_cast<int>(plane), cell) ||
                               badChans->IsLowEfficiency(static_cast<int>(plane), cell)))
        chans.back().SetDead();
    }
  }

  for (const auto& hit : chits) {
    const int plane = hit->Plane(), cell = hit->Cell();
    if (Outside(plane, cell)) continue;  // cannot happen for hits of one view; never touch beyond a plane
    dt::Channel& chan = fChans[plane][cell - fMinCell];
    if (chan.Type() != dt::Channel::kDead)
      chan.SetHit(hit);
    else if (considerBadChans && badChans->IsLowEfficiency(plane, cell))
      chan.SetHit(hit);
  }

  for (auto it = fPlanes.begin(); it != fPlanes.end();) {
    const auto& chans = fChans[*it];
    const bool allDead =
      std::all_of(chans.begin(), chans.end(), [](const dt::Channel& c) { return c.Type() == dt::Channel::kDead; });
    it = allDead ? fPlanes.erase(it) : std::next(it);
  }
}

bool View::Outside(int plane, int cell) const
{
  return plane < 0 || cell < static_cast<int>(fMinCell) || plane >= static_cast<int>(fChans.size()) ||
         cell - static_cast<int>(fMinCell) >= static_cast<int>(fChans[plane].size());
}

dt::Channel View::Channel(int plane, int cell) const
{
  if (Outside(plane, cell)) {
    dt::Channel dead(plane, cell);
    dead.SetDead();
    return dead;
  }
  return fChans[plane][cell - fMinCell];
}

dt::Channel& View::Channel(int plane, int cell)
{
  ONYX_ASSERT(!Outside(plane, cell));
  return fChans[plane][cell - fMinCell];
}

int View::PrevPlane(unsigned int plane) const
{
  auto it = fPlanes.find(plane);
  if (it == fPlanes.end() || it == fPlanes.begin()) return -1;
  return static_cast<int>(*std::prev(it));
}

int View::NextPlane(unsigned int plane) const
{
  auto it = fPlanes.find(plane);
  if (it == fPlanes.end() || std::next(it) == fPlanes.end()) return -1;
  return static_cast<int>(*std::next(it));
}

View::ChunkMap View::MakeChunks() const
{
  ChunkMap ret;
  for (unsigned int p : fPlanes) {
    const int plane = static_cast<int>(p);
    const int first = static_cast<int>(fMinCell);
    const int last = first + static_cast<int>(fChans[p].size());  // exclusive
    int begin = -1;
    for (int cell = first; cell <= last; ++cell) {
      bool inRun = false;
      if (cell < last) {
        const auto type = typeAt(plane, cell);
        inRun = type == dt::Channel::kHit || type == dt::Channel::kDead;
      }
      if (inRun && begin < 0) begin = cell;
      if (!inRun && begin >= 0) {
        std::vector<Chunk> combos = MakeChunkCombos(plane, begin, cell);
        auto& chunks = ret[plane];
        chunks.insert(chunks.begin(), std::make_move_iterator(combos.begin()), std::make_move_iterator(combos.end()));
        begin = -1;
      }
    }
  }
  return ret;
}

std::vector<Chunk> View::MakeChunkCombos(int plane, int begin, int end) const
{
  ONYX_ASSERT(begin < end);
  const auto type = [&](int cell) { return typeAt(plane, cell); };

  std::vector<std::pair<int, int>> lowers, uppers;
  for (int k = begin; k < end; ++k) {
    if (type(k) != dt::Channel::kHit) continue;
    if (k == begin || type(k - 1) == dt::Channel::kDead) {
      int lo = k;
      while (lo - 1 >= begin && type(lo - 1) == dt::Channel::kDead) --lo;
      lowers.emplace_back(lo, k);
    }
  }
  for (int k = begin; k < end; ++k) {
    if (type(k) != dt::Channel::kHit) continue;
    if (k + 1 == end || type(k + 1) == dt::Channel::kDead) {
      int hi = k;
      while (hi + 1 < end && type(hi + 1) == dt::Channel::kDead) ++hi;
      uppers.emplace_back(k, hi);
    }
  }

  std::vector<Chunk> ret;
  for (auto [lo, kl] : lowers) {
    for (auto [ku, hi] : uppers) {
      if (ku < kl) continue;
      art::PtrVector<rb::CellHit> hits;
      for (int c = kl; c <= ku; ++c)
        if (type(c) == dt::Channel::kHit) hits.push_back(fChans[plane][c - fMinCell].GetHit());
      ret.emplace_back(plane, ku, hi, lo, kl, false, hits);
      ret.emplace_back(plane, lo, kl, ku, hi, true, hits);
    }
  }
  for (int c = begin; c < end;) {
    if (type(c) != dt::Channel::kDead) {
      ++c;
      continue;
    }
    int to = c;
    while (to + 1 < end && type(to + 1) == dt::Channel::kDead) ++to;
    ret.emplace_back(plane, c, to, c, to, false, art::PtrVector<rb::CellHit>());
    ret.emplace_back(plane, c, to, c, to, true, art::PtrVector<rb::CellHit>());
    c = to + 1;
  }
  ONYX_ASSERT(!ret.empty());
  return ret;
}

}  // namespace dt
