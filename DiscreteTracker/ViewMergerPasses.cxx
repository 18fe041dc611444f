// The view merger's passes around its pairing: side-by-side tracks merged, single-plane tracks
// paired across neighbouring planes, the slice's vertex and the extension of tracks back to it.
#include "DiscreteTracker/ViewMerger.h"

#include "Geometry/Geometry.h"
#include "GeometryObjects/Geo.h"
#include "RecoBase/Cluster.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <algorithm>

namespace dt {

namespace {
constexpr double kVertexFallbackScore = 6.0;
constexpr double kMinExtendCos = 0.94;
constexpr double kFakeZMargin = 5.0;  // cm
}  // namespace

bool CompareByLengthVM(const rb::Track& a, const rb::Track& b) { return a.TotalLength() < b.TotalLength(); }

void ViewMerger::MergeAdjacentTracks(std::list<rb::Track>& trks) const
{
  for (bool merged = true; merged;) {
    merged = false;
    for (auto i = trks.begin(); i != trks.end() && !merged; ++i) {
      for (auto j = trks.begin(); j != trks.end(); ++j) {
        if (j == i) continue;
        if (i->ExtentPlane(geo::kXorY) < j->ExtentPlane(geo::kXorY)) continue;
        if (!Adjacent(*i, *j)) continue;
        LOG_DEBUG("ViewMerger") << "Adjacent: " << *i << " and " << *j;
        for (const art::Ptr<rb::CellHit>& hit : j->AllCells()) i->Add(hit, 1);
        trks.erase(j);
        merged = true;
        break;
      }
    }
  }
}

void ViewMerger::Extremes(const rb::Track& trk, std::map<int, int>& mins, std::map<int, int>& maxs) const
{
  for (const art::PtrVector<rb::CellHit>* hits : {&trk.XCells(), &trk.YCells()}) {
    for (const art::Ptr<rb::CellHit>& hit : *hits) {
      const int plane = hit->Plane(), cell = hit->Cell();
      int& mx = maxs[plane];  // an absent entry counts as 0
      if (cell > mx) mx = cell;
      auto it = mins.find(plane);
      if (it == mins.end())
        mins[plane] = cell;
      else if (cell < it->second)
        it->second = cell;
    }
  }
}

bool ViewMerger::Adjacent(const rb::Track& a, const rb::Track& b) const
{
  ONYX_ASSERT(a.View() == b.View());
  ONYX_ASSERT(a.Is2D());
  if (a.ExtentPlane(geo::kXorY) < b.ExtentPlane(geo::kXorY)) return Adjacent(b, a);
  if (b.ExtentPlane(geo::kXorY) == 1) return false;
  std::map<int, int> amins, amaxs, bmins, bmaxs;
  Extremes(a, amins, amaxs);
  Extremes(b, bmins, bmaxs);
  // A plane where a has no hit counts as a's cell 0 on either side.
  const auto cellOf = [](const std::map<int, int>& m, int plane) {
    auto it = m.find(plane);
    return it == m.end() ? 0 : it->second;
  };
  bool below = true;
  for (const auto& [plane, cell] : bmins)
    if (cellOf(amaxs, plane) != cell - 1) below = false;
  if (below) return true;
  for (const auto& [plane, cell] : bmaxs)
    if (cellOf(amins, plane) != cell + 1) return false;
  return true;
}

std::vector<rb::Track> ViewMerger::MatchVerticals(std::list<rb::Track>& xtracks, std::list<rb::Track>& ytracks) const
{
  std::vector<rb::Track> ret;
  // One pair per scan; the scan starts again after it (the erased elements end both loops).
  for (;;) {
    auto x = xtracks.begin(), y = ytracks.end();
    for (; x != xtracks.end(); ++x) {
      const rb::Track* xTrk = &*x;
      ONYX_ASSERT(xTrk->View() == geo::kX);
      if (xTrk->ExtentPlane(geo::kXorY) != 1) continue;
      for (y = ytracks.begin(); y != ytracks.end(); ++y) {
        const rb::Track* yTrk = &*y;
        ONYX_ASSERT(yTrk->View() == geo::kY);
        if (yTrk->ExtentPlane(geo::kXorY) != 1) continue;
        if (std::abs(static_cast<int>(xTrk->MinPlane()) - static_cast<int>(yTrk->MinPlane())) == 1) break;
      }
      if (y != ytracks.end()) break;
    }
    if (x == xtracks.end()) return ret;
    ret.push_back(ZipVerticalTracks(*x, *y));
    xtracks.erase(x);
    ytracks.erase(y);
  }
}

rb::Track ViewMerger::ZipVerticalTracks(const rb::Track& xtrk, const rb::Track& ytrk) const
{
  art::ServiceHandle<geo::Geometry> geom;
  double pos[3], dpos[3];
  const auto face = [&](const rb::Track& t, geo::View_t view, bool lowest, double& v, double& z) {
    const unsigned int plane = t.MinPlane(geo::kXorY);
    const unsigned int cell = lowest ? t.MinCell(view) : t.MaxCell(view);
    geom->CellInfo(plane, cell, nullptr, pos, dpos);
    v = view == geo::kX ? pos[0] : pos[1];
    z = lowest ? pos[2] - dpos[2] : pos[2] + dpos[2];
  };
  double x0, xz0, x1, xz1, y0, yz0, y1, yz1;
  face(xtrk, geo::kX, true, x0, xz0);
  face(xtrk, geo::kX, false, x1, xz1);
  face(ytrk, geo::kY, true, y0, yz0);
  face(ytrk, geo::kY, false, y1, yz1);
  const double dxdz = (x1 - x0) / (xz1 - xz0);
  const double dydz = (y1 - y0) / (yz1 - yz0);
  TVector3 start, stop;
  if (yz0 + yz1 > xz0 + xz1) {  // the y plane lies downstream
    start = TVector3(x0, y0 + (xz0 - yz0) * dydz, xz0);
    stop = TVector3(x0 + (yz1 - xz0) * dxdz, y1, yz1);
  }
  else {
    start = TVector3(x0 + (yz0 - xz0) * dxdz, y0, yz0);
    stop = TVector3(x1, y1 + (xz1 - yz1) * dydz, xz1);
  }
  rb::Track ret(xtrk.AllCells(), start, stop - start, 0);
  for (const art::Ptr<rb::CellHit>& hit : ytrk.AllCells()) ret.Add(hit, 1);
  ret.AppendTrajectoryPoint(stop);
  return ret;
}

std::unique_ptr<rb::Vertex> ViewMerger::FindVertex(std::vector<rb::Track> trks) const
{
  if (trks.empty()) return nullptr;
  std::stable_sort(trks.rbegin(), trks.rend(), CompareByLengthVM);  // longest first

  double best = 1e10;
  TVector3 vertex(0, 0, 0);
  const auto usable = [](const rb::Track& t) { return t.View() == geo::kXorY && t.ExtentPlane(geo::kXorY) > 2; };
  const auto end = [](const rb::Track& t, int e, TVector3& pt, TVector3& nb) {
    pt = e == 0 ? t.Start() : t.Stop();
    nb = t.TrajectoryPoint(e == 0 ? 1 : t.NTrajectoryPoints() - 2);
  };
  for (std::size_t i = 0; i + 1 < trks.size(); ++i) {
    if (!usable(trks[i])) continue;
    for (int e1 = 0; e1 < 2; ++e1) {
      TVector3 s1, d1;
      end(trks[i], e1, s1, d1);
      for (std::size_t j = i + 1; j < trks.size(); ++j) {
        if (!usable(trks[j])) continue;
        for (int e2 = 0; e2 < 2; ++e2) {
          TVector3 s2, d2;
          end(trks[j], e2, s2, d2);
          double vx = 0, vz1 = 0, vy = 0, vz2 = 0;
          if (!geo::LineIntersection(s1.X(), s1.Z(), d1.X(), d1.Z(), s2.X(), s2.Z(), d2.X(), d2.Z(), vx, vz1)) continue;
          if (!geo::LineIntersection(s1.Y(), s1.Z(), d1.Y(), d1.Z(), s2.Y(), s2.Z(), d2.Y(), d2.Z(), vy, vz2)) continue;
          const TVector3 v(vx, vy, (vz1 + vz2) / 2);
          const double score = (s1 - v).Mag() / trks[i].TotalLength() + (s2 - v).Mag() / trks[j].TotalLength();
          if (score < best) {
            best = score;
            vertex = v;
          }
        }
      }
    }
  }
  if (best > kVertexFallbackScore) vertex = trks[0].Start();
  return std::make_unique<rb::Vertex>(vertex.X(), vertex.Y(), vertex.Z(), trks[0].MinTNS());
}

void ViewMerger::MaybeExtendToVertex(const rb::Vertex* vtx, std::vector<rb::Track>& tracks) const
{
  rb::HitMap hmap;
  for (const rb::Track& t : tracks) hmap.Add(t.AllCells());
  const TVector3 v = vtx->GetXYZ();
  for (rb::Track& t : tracks) {
    if (CountUnexplainedOnLine(hmap, t.Start(), v, t.View()) != 0) continue;
    TVector3 p = v;
    if (t.View() == geo::kX) p.SetY(0);
    if (t.View() == geo::kY) p.SetX(0);
    const TVector3 toStart = t.Start() - p;
    if (toStart.Mag() == 0) continue;
    if (toStart.Unit().Dot(t.Dir()) < kMinExtendCos) continue;
    t.PrependTrajectoryPoint(p);
    if (t.Is3D())
      t.SetStart(v);
    else
      t.SetStart(t.View() == geo::kX ? p.X() : p.Y(), p.Z());
  }
}

rb::Track ViewMerger::FakeThirdDimension(const rb::Track& trk, const std::vector<rb::Track>& merged) const
{
  ONYX_ASSERT(!trk.Is3D());
  const double z = trk.Start().Z();
  const rb::Track* best = nullptr;
  const auto choose = [&](bool overlapOnly) {
    for (const rb::Track& m : merged) {
      if (overlapOnly && !(m.Start().Z() - kFakeZMargin < z && m.Stop().Z() + kFakeZMargin > z)) continue;
      if (!best || m.ExtentPlane(geo::kXorY) > best->ExtentPlane(geo::kXorY)) best = &m;
    }
  };
  choose(true);
  if (!best) choose(false);
  double w = 0;
  if (best) {
    double x = 0, y = 0;
    best->InterpolateXY(z, x, y);
    w = trk.View() == geo::kX ? y : x;
  }
  const auto withW = [&](TVector3 p) {
    if (trk.View() == geo::kX)
      p.SetY(w);
    else
      p.SetX(w);
    return p;
  };
  rb::Track ret(trk.AllCells(), withW(trk.Start()), trk.Dir(), 0);
  for (unsigned int i = 1; i < trk.NTrajectoryPoints(); ++i) ret.AppendTrajectoryPoint(withW(trk.TrajectoryPoint(i)));
  return ret;
}

}  // namespace dt
