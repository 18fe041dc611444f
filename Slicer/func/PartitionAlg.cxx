#include "Slicer/func/PartitionAlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>

#include "cetlib_except/exception.h"

namespace slicer {

namespace {
constexpr unsigned int kStrictPlaneGap = 5, kStrictCellGap = 6;
constexpr unsigned int kWeakPlaneGap = 20, kWeakCellGap = 24;

unsigned int AbsDiff(unsigned int a, unsigned int b) { return a > b ? a - b : b - a; }

// An internal check that cannot fail when the algorithm is right; quotes its condition.
void Require(bool ok, const char* condition)
{
  if (!ok) throw cet::exception("Slicer") << "Internal check failed: " << condition << "\n";
}

rb::Cluster MakeSlice(const HitList& hits)
{
  rb::Cluster slice;
  for (const auto& h : hits) slice.Add(h, 1.0);
  return slice;
}

rb::Cluster MakeNoiseSlice(HitList& noise)
{
  rb::SortByTime(noise);
  rb::Cluster slice = MakeSlice(noise);
  slice.SetNoise(true);
  return slice;
}
}  // namespace

NeighborGaps NeighborGaps::ForDetector(int detId, bool doNotSliceAnything)
{
  NeighborGaps g;
  if (detId == 1)
    g = {40, 100, 1.0, 0};
  else if (detId == 3)
    g = {530, 530, 63.5, 0};
  else
    g = {100, 350, 1.0, 1};
  if (doNotSliceAnything) g.bigGap = 9e10;
  return g;
}

PartitionAlg::PartitionAlg(PartitionSettings settings, std::function<int(unsigned int)> blockOfPlane)
  : fSettings(settings), fBlockOfPlane(std::move(blockOfPlane))
{
}

bool PartitionAlg::AreNeighbors(const rb::CellHit& a, const rb::CellHit& b, bool weak)
{
  const unsigned int planeGap = weak ? kWeakPlaneGap : kStrictPlaneGap;
  const unsigned int cellGap = weak ? kWeakCellGap : kStrictCellGap;
  return a.View() == b.View() && AbsDiff(a.Plane(), b.Plane()) <= planeGap && AbsDiff(a.Cell(), b.Cell()) <= cellGap;
}

void PartitionAlg::CountNeighbours(const HitList& hits, const std::vector<unsigned int>& members,
                                   unsigned int planeGap, unsigned int cellGap, std::vector<unsigned int>& counts)
{
  std::vector<unsigned int> order(members);
  auto key = [&](unsigned int k) { return std::make_pair(static_cast<int>(hits[k]->View()), hits[k]->Plane()); };
  std::sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) { return key(a) < key(b); });
  for (size_t a = 0; a < order.size(); ++a) {
    const rb::CellHit& ha = *hits[order[a]];
    for (size_t b = a + 1; b < order.size(); ++b) {
      const rb::CellHit& hb = *hits[order[b]];
      if (hb.View() != ha.View() || hb.Plane() - ha.Plane() > static_cast<int>(planeGap)) break;
      if (AbsDiff(ha.Cell(), hb.Cell()) <= cellGap) {
        ++counts[order[a]];
        ++counts[order[b]];
      }
    }
  }
}

std::vector<rb::Cluster> PartitionAlg::NeighborSlice(HitList hits, int detId) const
{
  const NeighborGaps gaps = NeighborGaps::ForDetector(detId, fSettings.doNotSliceAnything);
  const unsigned int minHits = fSettings.minHits;
  rb::SortByTime(hits);
  const unsigned int n = hits.size();
  auto time = [&](unsigned int i) { return HitTime(*hits[i]); };
  auto strict = [&](unsigned int i, unsigned int j) { return AreNeighbors(*hits[i], *hits[j], false); };

  // Strict neighbour counts over the whole event.
  std::vector<unsigned int> all(n);
  std::iota(all.begin(), all.end(), 0u);
  std::vector<unsigned int> strictCount(n, 0);
  CountNeighbours(hits, all, kStrictPlaneGap, kStrictCellGap, strictCount);

  // Time chunks.
  std::vector<int> chunk(n, -1);
  int current = fSettings.doNotSliceAnything ? 0 : -1;
  double prevT = -9e9;
  for (unsigned int i = 0; i < n; ++i) {
    unsigned int last = i;
    if (time(i) > prevT + gaps.bigGap) {
      chunk[i] = ++current;
    }
    else {
      unsigned int j = i;
      while (j < n && strictCount[j] <= gaps.maxNeighbors) ++j;
      const bool bridge = j == i || fSettings.doNotSliceAnything || (j < n && time(j) <= prevT + gaps.bigGap);
      for (unsigned int k = i; k <= j && k < n; ++k) {
        if (!bridge) ++current;
        chunk[k] = current;
        last = k;
      }
    }
    i = last;
    prevT = time(last);
  }
  const unsigned int nChunks = static_cast<unsigned int>(current + 1);

  // Rescue of hits of small chunks into nearby large ones, until nothing moves.
  std::vector<unsigned int> size(nChunks);
  for (bool changed = true; changed;) {
    changed = false;
    std::fill(size.begin(), size.end(), 0u);
    for (unsigned int i = 0; i < n; ++i) ++size[chunk[i]];
    for (unsigned int i = 0; i < n; ++i) {
      if (size[chunk[i]] >= minHits) continue;
      auto tryJoin = [&](unsigned int j, bool& stop) {
        if (size[chunk[j]] < minHits) return false;
        const float dt = std::fabs(time(i) - time(j));
        if (dt > gaps.lonerGap) {
          stop = true;
          return false;
        }
        if (dt < gaps.graceGap || strict(i, j)) {
          if (chunk[i] != chunk[j]) changed = true;
          chunk[i] = chunk[j];
          return true;
        }
        return false;
      };
      bool joined = false, stop = false;
      for (unsigned int j = i; j-- > 0 && !joined && !stop;) joined = tryJoin(j, stop);
      stop = false;
      for (unsigned int j = i + 1; j < n && !joined && !stop; ++j) joined = tryJoin(j, stop);
    }
  }

  // Loose-neighbour cleaning within each chunk.
  std::vector<std::vector<unsigned int>> members(nChunks);
  for (unsigned int i = 0; i < n; ++i) members[chunk[i]].push_back(i);
  std::vector<unsigned int> looseCount(n, 0);
  for (const auto& m : members) CountNeighbours(hits, m, kWeakPlaneGap, kWeakCellGap, looseCount);
  std::fill(size.begin(), size.end(), 0u);
  std::vector<bool> noise(n, false);
  for (unsigned int i = 0; i < n; ++i) {
    noise[i] = looseCount[i] < gaps.minNumWeakNeighbors;
    if (!noise[i]) ++size[chunk[i]];
  }

  // Time slices, the noise list last.
  std::vector<HitList> timeSlices(nChunks);
  HitList noiseList;
  for (unsigned int i = 0; i < n; ++i) {
    if (!noise[i] && size[chunk[i]] >= minHits)
      timeSlices[chunk[i]].push_back(hits[i]);
    else
      noiseList.push_back(hits[i]);
  }

  std::vector<HitList> slices;
  if (fSettings.separateZGaps) {
    for (auto& ts : timeSlices) {
      const size_t nHitsTime = ts.size();
      size_t nHitsZ = 0;
      for (auto& piece : WindowSliceZ(ts, true)) {
        nHitsZ += piece.size();
        rb::SortByTime(piece);
        slices.push_back(std::move(piece));
      }
      Require(nHitsTime == nHitsZ, "nHitsTime == nHitsZ");
    }
  }
  else {
    slices = std::move(timeSlices);
  }

  std::vector<rb::Cluster> out;
  for (auto& s : slices) {
    if (s.size() >= minHits)
      out.push_back(MakeSlice(s));
    else
      noiseList.insert(noiseList.end(), s.begin(), s.end());
  }
  out.push_back(MakeNoiseSlice(noiseList));

  size_t nHitsSlicer = 0;
  for (const auto& c : out) nHitsSlicer += c.NCell();
  const size_t nHitsCalHit = n;
  Require(nHitsCalHit == nHitsSlicer, "nHitsCalHit == nHitsSlicer");
  return out;
}

std::vector<rb::Cluster> PartitionAlg::WindowSlice(HitList hits) const
{
  std::vector<rb::Cluster> out;
  HitList noise;
  if (hits.empty()) {
    out.push_back(MakeNoiseSlice(noise));
    return out;
  }
  rb::SortByTime(hits);
  const size_t n = hits.size();
  const unsigned int minHits = fSettings.minHits;
  const double window = fSettings.timeWindow;
  auto dt = [&](size_t a, size_t b) { return HitTime(*hits[a]) - HitTime(*hits[b]); };  // float

  std::vector<HitList> windows;
  size_t s = 0, e = 0, t = 0;
  for (;;) {
    while (e < n && dt(e, s) < window) ++e;
    if (e >= n) break;
    if (e - s < minHits) {
      noise.push_back(hits[s]);
      ++s;
      continue;
    }
    while (dt(e, t) > window) ++t;
    if (e - t + 1 < minHits) {
      windows.emplace_back(hits.begin() + s, hits.begin() + e);
      s = e;
    }
    else if (++e >= n) {
      break;
    }
  }
  // The last run of hits needs more than minHits to form a window.
  if (n - s > minHits)
    windows.emplace_back(hits.begin() + s, hits.end());
  else
    noise.insert(noise.end(), hits.begin() + s, hits.end());

  size_t nHitsSlicer = 0;
  for (auto& w : windows) {
    // Plane-gap pieces too small to keep go to the noise slice, so no hit is lost.
    for (auto& piece : WindowSliceZ(w, false, &noise)) {
      nHitsSlicer += piece.size();
      out.push_back(MakeSlice(piece));
    }
  }
  out.push_back(MakeNoiseSlice(noise));
  nHitsSlicer += out.back().NCell();
  const size_t nHitsCalHit = n;
  Require(nHitsCalHit == nHitsSlicer, "nHitsCalHit == nHitsSlicer");
  return out;
}

std::vector<HitList> PartitionAlg::WindowSliceZ(HitList& hits, bool returnAllSlices, HitList* dropped) const
{
  std::vector<HitList> pieces;
  if (hits.empty()) return pieces;
  rb::SortByPlane(hits);
  HitList piece;
  auto close = [&] {
    if (piece.size() > fSettings.minHits || returnAllSlices)
      pieces.push_back(std::move(piece));
    else if (dropped)
      dropped->insert(dropped->end(), piece.begin(), piece.end());
    piece.clear();
  };
  for (size_t k = 0; k < hits.size(); ++k) {
    piece.push_back(hits[k]);
    if (k + 1 < hits.size() &&
        static_cast<double>(hits[k + 1]->Plane()) - static_cast<double>(hits[k]->Plane()) > fSettings.zGapAllowed)
      close();
  }
  close();
  if (!fSettings.sliceByBlock) return pieces;
  std::vector<HitList> blocks;
  for (const auto& p : pieces)
    for (auto& b : BlockSlice(p)) blocks.push_back(std::move(b));
  return blocks;
}

std::vector<HitList> PartitionAlg::BlockSlice(const HitList& hits) const
{
  std::vector<HitList> pieces;
  int prevBlock = 0;
  for (size_t k = 0; k < hits.size(); ++k) {
    const int block = fBlockOfPlane(hits[k]->Plane());
    if (k == 0 || block != prevBlock) pieces.emplace_back();
    pieces.back().push_back(hits[k]);
    prevBlock = block;
  }
  return pieces;
}

}  // namespace slicer
