#include "DiscreteTracker/Chain.h"

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/HitList.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <algorithm>
#include <map>
#include <utility>

namespace dt {

namespace {
constexpr double kStep = 5;  // cm between trajectory samples
}

void Chain::Add(const Cand& c)
{
  ONYX_ASSERT(c.NChunks() > 0);
  ONYX_ASSERT(c.NSegs() > 1);
  fCands.push_back(c);
}

void Chain::AddFront(const Cand& c)
{
  ONYX_ASSERT(c.NChunks() > 0);
  ONYX_ASSERT(c.NSegs() > 1);
  fCands.push_front(c);
}

art::PtrVector<rb::CellHit> Chain::AllHits() const
{
  art::PtrVector<rb::CellHit> ret;
  rb::HitMap seen;
  for (const Cand& c : fCands) {
    for (const auto& hit : c.AllHits()) {
      if (seen.CellExists(hit->Plane(), hit->Cell())) continue;
      seen.Add(hit);
      ret.push_back(hit);
    }
  }
  return ret;
}

std::vector<Chunk> Chain::AllChunks() const
{
  std::map<int, Chunk> byPlane;
  for (const Cand& c : fCands)
    for (const Chunk& chunk : c.Chunks()) byPlane[chunk.Plane()] = chunk;
  std::vector<Chunk> ret;
  ret.reserve(byPlane.size());
  for (auto& [plane, chunk] : byPlane) ret.push_back(std::move(chunk));
  return ret;
}

int Chain::NHitPlanes() const
{
  // Whether each plane's chunk (the last candidate's, as in AllChunks) has hits, without copies.
  std::map<int, bool> byPlane;
  for (const Cand& c : fCands)
    for (const Chunk& chunk : c.Chunks()) byPlane[chunk.Plane()] = chunk.HasHits();
  int n = 0;
  for (const auto& [plane, hits] : byPlane) n += hits ? 1 : 0;
  return n;
}

View::ChunkMap Chain::AsChunkMap() const
{
  View::ChunkMap ret;
  for (const Chunk& c : AllChunks()) ret[c.Plane()] = {c};
  return ret;
}

unsigned int Chain::ExtremalHitPlane(Direction dir) const
{
  std::vector<Chunk> chunks = AllChunks();
  if (dir == kUpstream) std::reverse(chunks.begin(), chunks.end());
  while (!chunks.empty() && !chunks.back().HasHits()) chunks.pop_back();
  ONYX_ASSERT(!chunks.empty());
  return static_cast<unsigned int>(chunks.back().Plane());
}

void Chain::TrimEnds()
{
  const std::size_t origSize = AllHits().size();
  ONYX_ASSERT(origSize > 0);
  while (!fCands.empty()) {
    Cand c = fCands.front();
    fCands.pop_front();
    if (fCands.empty() || AllHits().size() < origSize) {
      fCands.push_front(c);
      break;
    }
  }
  while (!fCands.empty()) {
    Cand c = fCands.back();
    fCands.pop_back();
    if (fCands.empty() || AllHits().size() < origSize) {
      fCands.push_back(c);
      break;
    }
  }
  fCands.front().TrimFront();
  fCands.back().TrimBack();
}

void Chain::Truncate(unsigned int plane, Direction end)
{
  if (end == kDownstream) {
    for (;;) {
      ONYX_ASSERT(!fCands.empty());
      if (plane >= LastPlane()) break;
      fCands.back().PopLastChunk();
      if (fCands.back().AllChunks().empty()) fCands.pop_back();
    }
    for (;;) {
      ONYX_ASSERT(!fCands.empty());
      if (static_cast<int>(plane) >= LastSeg().plane) break;
      if (fCands.back().NSegs() < 2)
        fCands.pop_back();
      else
        fCands.back().PopLastSeg();
    }
  }
  else {
    for (;;) {
      ONYX_ASSERT(!fCands.empty());
      if (FirstPlane() >= plane) break;
      fCands.front().PopFirstChunk();
      if (fCands.front().AllChunks().empty()) fCands.pop_front();
    }
    for (;;) {
      ONYX_ASSERT(!fCands.empty());
      if (FirstSeg().plane >= static_cast<int>(plane)) break;
      if (fCands.front().NSegs() < 2)
        fCands.pop_front();
      else
        fCands.front().PopFirstSeg();
    }
  }
  if (!AllHits().empty()) TrimEnds();
}

rb::Track Chain::ToTrack() const
{
  art::ServiceHandle<geo::Geometry> geom;
  const geo::View_t view = FirstCand().View();
  const auto vOf = [view](const double* xyz) { return view == geo::kX ? xyz[0] : xyz[1]; };
  const art::PtrVector<rb::CellHit> hits = AllHits();

  if (ExtentPlane() == 0 && hits.size() > 1) {
    // A track inside one plane runs vertically from its top hit cell to its bottom hit cell.
    const Chunk& chunk = FirstChunk();
    const geo::PlaneGeo* plane = geom->Plane(static_cast<unsigned int>(chunk.Plane()));
    double p0[3], p1[3];
    plane->Cell(chunk.TopHitCell())->GetCenter(p0);
    plane->Cell(chunk.BottomHitCell())->GetCenter(p1);
    rb::Track trk(hits, view, vOf(p0), p0[2], vOf(p1) - vOf(p0), p1[2] - p0[2], 0);
    trk.AppendTrajectoryPoint(vOf(p1), p1[2]);
    return trk;
  }

  struct Line {
    double z1, y1, z2, y2;
  };
  std::vector<Line> lines;
  for (const Cand& c : fCands) {
    Line l{};
    c.EstimateStraightLine(l.z1, l.y1, l.z2, l.y2);
    lines.push_back(l);
  }
  const double minZ = std::max(0.0, lines.front().z1);
  const double maxZ = std::min(lines.back().z2, geom->DetLength());
  const int stepMax = static_cast<int>((maxZ - minZ) / kStep);

  std::vector<std::pair<double, double>> pts;  // (v, z)
  for (int step = 0; step <= stepMax; ++step) {
    const double z = stepMax == 0 ? minZ : minZ + (maxZ - minZ) * step / stepMax;
    double sumW = 0, sumY = 0;
    for (const Line& l : lines) {
      // A candidate of no length has no middle to weight; it only counts through its neighbours.
      if (!(l.z2 > l.z1)) continue;
      const double f = (z - l.z1) / (l.z2 - l.z1);
      const double w = (f <= 0.5 ? f : 1 - f) + 0.001;
      if (w < 0) continue;
      sumW += w;
      sumY += w * (l.y1 + (l.y2 - l.y1) * f);
    }
    if (sumW != 0) pts.emplace_back(sumY / sumW, z);
  }
  ONYX_ASSERT(!pts.empty());
  if (pts.size() == 1) {
    mf::LogWarning("DiscreteTracker") << "Only one trajectory point. Fabricating a second one.";
    pts.emplace_back(pts[0].first, pts[0].second + 1);
  }
  rb::Track trk(hits, view, pts[0].first, pts[0].second, pts[1].first - pts[0].first, pts[1].second - pts[0].second,
                0);
  for (std::size_t i = 1; i < pts.size(); ++i) trk.AppendTrajectoryPoint(pts[i].first, pts[i].second);
  return trk;
}

std::vector<rb::Track> Chain::ToDebugTracks() const
{
  std::vector<rb::Track> ret;
  for (const Cand& c : fCands) ret.push_back(c.ToTrack());
  return ret;
}

}  // namespace dt
