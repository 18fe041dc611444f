#include "TrackFit/func/TrackMergeAlg.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "TrackFit/LocatedChan.h"
#include "cetlib_except/exception.h"

namespace trk {

namespace {

void Require(bool ok, const char* condition)
{
  if (!ok) throw cet::exception("KalmanTrackMerge") << "Assertion failed: " << condition << "\n";
}

double MeasuredOf(const TVector3& p, geo::View_t view) { return view == geo::kY ? p.Y() : p.X(); }

}  // namespace

double PositionTable::Lookup(double z) const
{
  if (pos.empty()) return 0;
  if (z < zrange.front()[0]) return pos.front();
  if (z > zrange.back()[1]) return pos.back();
  for (std::size_t i = 0; i < pos.size(); ++i)
    if (zrange[i][0] <= z && z <= zrange[i][1]) return pos[i];
  return pos.front();
}

PositionTable BuildPositionTable(const geo::GeometryBase& geom, const art::PtrVector<rb::CellHit>& hits,
                                 geo::View_t view, double sliceMean)
{
  std::vector<LocatedChan> chans;
  double zmin = 100000, zmax = 0;
  for (const auto& hit : hits) {
    const geo::PlaneGeo* plane = geom.Plane(hit->Plane());
    if (plane->View() != view) continue;
    const geo::CellGeo* cell = plane->Cell(hit->Cell());
    if (!cell)
      throw cet::exception("KalmanTrackMerge") << "hit on plane " << hit->Plane() << " names cell " << hit->Cell()
                                               << ", which the plane does not have\n";
    double c[3];
    cell->GetCenter(c, 0);
    LocatedChan lc(hit->Plane(), hit->Cell());
    lc.SetHit(hit);
    lc.SetCenter(c[0], c[1], c[2]);
    lc.SetHalfWidths(view == geo::kX ? cell->HalfW() : cell->HalfL(), view == geo::kY ? cell->HalfW() : cell->HalfL(),
                     cell->HalfD());
    chans.push_back(lc);
    zmin = std::min(zmin, c[2]);
    zmax = std::max(zmax, c[2]);
  }
  std::vector<double> breaks{zmin};
  const int nbreak = static_cast<int>(std::floor((zmax - zmin) / 100));
  if (nbreak >= 1) {
    const double dz = (zmax - zmin) / nbreak;
    for (int k = 1; k <= nbreak; ++k) breaks.push_back(zmin + k * dz);
  }
  breaks.push_back(zmax);

  PositionTable table;
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    const double lo = breaks[b], hi = breaks[b + 1];
    double sum = 0;
    int n = 0;
    for (const LocatedChan& lc : chans) {
      const double z = lc.fcenter.Z();
      if (lo <= z && z <= hi) sum += MeasuredOf(lc.fcenter, view), ++n;
    }
    table.zrange.push_back({lo, hi});
    table.pos.push_back(n > 0 ? sum / n : sliceMean);
  }
  return table;
}

rb::Track TrackMergeAlg::JoinTracks(rb::Track trka, rb::Track trkb) const
{
  Require(trka.View() == trkb.View(), "trka.View() == trkb.View()");
  Require(trka.View() != geo::kXorY, "trka.View() != geo::kXorY");
  Require(trka.NTrajectoryPoints() >= 2, "trka.NTrajectoryPoints() >= 2");
  Require(trkb.NTrajectoryPoints() >= 2, "trkb.NTrajectoryPoints() >= 2");
  const geo::View_t view = trka.View();

  // A hit that both pieces hold is listed once: twice would double its energy downstream.
  rb::Cluster joint(view, trka.ID());
  std::unordered_set<const rb::CellHit*> seen;
  for (const rb::Track* t : {&trka, &trkb})
    for (const auto& hit : t->AllCells())
      if (seen.insert(hit.get()).second) joint.Add(hit);

  const TVector3 start1 = trka.Start(), stop1 = trka.Stop(), start2 = trkb.Start(), stop2 = trkb.Stop();
  const double stst = (start1 - start2).Mag(), stsp = (start1 - stop2).Mag();
  const double spst = (stop1 - start2).Mag(), spsp = (stop1 - stop2).Mag();

  const auto planeOf = [&](const TVector3& p, const rb::Track& t) {
    return fKGeo->MatchTrajectoryToPlaneInView(p, view, static_cast<int>(t.MinPlane(geo::kXorY)),
                                               static_cast<int>(t.MaxPlane(geo::kXorY)));
  };
  const int zplanes[4] = {planeOf(start1, trka), planeOf(stop1, trka), planeOf(start2, trkb), planeOf(stop2, trkb)};
  double pe[4] = {0, 0, 0, 0};
  for (const auto& hit : trka.AllCells()) {
    if (hit->Plane() == zplanes[0]) pe[0] += hit->PE();
    if (hit->Plane() == zplanes[1]) pe[1] += hit->PE();
  }
  for (const auto& hit : trkb.AllCells()) {
    if (hit->Plane() == zplanes[2]) pe[2] += hit->PE();
    if (hit->Plane() == zplanes[3]) pe[3] += hit->PE();
  }

  // Which ends meet: strict comparisons, so ties (and NaN) fall to stop-stop.
  bool aMeetsAtStart, bMeetsAtStart;
  if (stst < stsp && stst < spst && stst < spsp)
    aMeetsAtStart = true, bMeetsAtStart = true;
  else if (stsp < stst && stsp < spst && stsp < spsp)
    aMeetsAtStart = true, bMeetsAtStart = false;
  else if (spst < stst && spst < stsp && spst < spsp)
    aMeetsAtStart = false, bMeetsAtStart = true;
  else
    aMeetsAtStart = false, bMeetsAtStart = false;
  const int endA = aMeetsAtStart ? 0 : 1, endB = bMeetsAtStart ? 2 : 3;
  const bool sameplane = zplanes[endA] == zplanes[endB];

  std::vector<TVector3> traja = trka.Trajectory(), trajb = trkb.Trajectory();
  const TVector3 meetA = aMeetsAtStart ? traja.front() : traja.back();
  const TVector3 meetB = bMeetsAtStart ? trajb.front() : trajb.back();
  const TVector3 farA = aMeetsAtStart ? traja.back() : traja.front();
  const TVector3 farB = bMeetsAtStart ? trajb.back() : trajb.front();

  // The joined trajectory ends at the far end of greater z (trkb's on a tie).
  const bool bFirst = farA.Z() > farB.Z();
  std::vector<TVector3>& first = bFirst ? trajb : traja;
  std::vector<TVector3>& second = bFirst ? traja : trajb;
  const bool firstMeetsAtStart = bFirst ? bMeetsAtStart : aMeetsAtStart;
  const bool secondMeetsAtStart = bFirst ? aMeetsAtStart : bMeetsAtStart;
  // The first piece must run into the meeting place, the second out of it.
  if (firstMeetsAtStart) std::reverse(first.begin(), first.end());
  if (!secondMeetsAtStart) std::reverse(second.begin(), second.end());

  std::vector<TVector3> trajpts(first.begin(), first.end() - 1);
  if (!sameplane) {
    trajpts.push_back(first.back());
    trajpts.push_back(second.front());
  }
  else {
    const double pa = pe[endA], pb = pe[endB];
    const TVector3 mean = (pa + pb) != 0 ? (pa * meetA + pb * meetB) * (1 / (pa + pb)) : meetA;
    const bool finite = !std::isnan(mean.X()) && !std::isnan(mean.Y()) && !std::isnan(mean.Z());
    trajpts.push_back(finite ? mean : meetA);
  }
  trajpts.insert(trajpts.end(), second.begin() + 1, second.end());

  // Two one-point tracks cannot reach here (at least two points each), so trajpts has two or more.
  const TVector3 dir = trajpts[1] - trajpts[0];
  rb::Track joined(joint, MeasuredOf(trajpts[0], view), trajpts[0].Z(), MeasuredOf(dir, view), dir.Z(), trka.ID());
  for (std::size_t i = 1; i < trajpts.size(); ++i)
    joined.AppendTrajectoryPoint(MeasuredOf(trajpts[i], view), trajpts[i].Z());
  return joined;
}

}  // namespace trk
