#include "TrackFit/WindowTrackingAlg.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace trk {

bool lt(unsigned short a, unsigned short b) { return a < b; }
bool gt(unsigned short a, unsigned short b) { return a > b; }
bool ltvec(const std::pair<geo::View_t, TVector3>& a, const std::pair<geo::View_t, TVector3>& b)
{
  return a.second.Z() < b.second.Z();
}
bool gtvec(const std::pair<geo::View_t, TVector3>& a, const std::pair<geo::View_t, TVector3>& b)
{
  return a.second.Z() > b.second.Z();
}
bool sortCellPtr(const art::Ptr<rb::CellHit>& a, const art::Ptr<rb::CellHit>& b) { return a->Cell() < b->Cell(); }

WindowTrackingAlg::WindowTrackingAlg(const fhicl::ParameterSet& pset)
  : TrackAlg(pset),
    fDHitGood(pset.get<double>("DHitGood")),
    fWindowSize(pset.get<unsigned int>("WindowSize")),
    fMinViewPlanes(pset.get<unsigned int>("MinViewPlanes")),
    fMinHitsTryAgain(pset.get<unsigned int>("MinHitsToTryAgain")),
    fMinHitFraction(pset.get<double>("MinHitFraction")),
    fNTrajectory(pset.get<unsigned int>("NTrajectoryForDir")),
    fMaxPlaneSeparation(pset.get<int>("MaxPlaneSeparation"))
{
  // The initial direction is a line fit of the first points: it needs two of them.
  if (fNTrajectory < 2)
    throw cet::exception("Configuration") << "WindowTrackingAlg: \"NTrajectoryForDir\" is " << fNTrajectory
                                          << "; it must be at least 2\n";
}

WindowTrackingAlg::~WindowTrackingAlg() = default;

TVector3 WindowTrackingAlg::Center(const rb::CellHit& hit) const
{
  const geo::CellGeo* cell = fGeom->Plane(hit.Plane())->Cell(hit.Cell());
  if (!cell)
    throw cet::exception("WindowTrackingAlg") << "hit in cell " << hit.Cell() << " of plane " << hit.Plane()
                                              << ", which has no such cell\n";
  double xyz[3];
  cell->GetCenter(xyz);
  return TVector3(xyz);
}

const std::pair<double, double>& WindowTrackingAlg::FillVZ(const rb::CellHit& hit) const
{
  const TVector3 c = Center(hit);  // a plane or cell the geometry lacks throws here
  const std::size_t plane = hit.Plane();
  if (plane + 1 >= fPlaneOffset.size() || hit.Cell() >= fPlaneOffset[plane + 1] - fPlaneOffset[plane])
    throw cet::exception("WindowTrackingAlg") << "no cell " << hit.Cell() << " in plane " << hit.Plane() << "\n";
  std::pair<double, double>& vz = fCellVZ[fPlaneOffset[plane] + hit.Cell()];
  vz = {fGeom->Plane(hit.Plane())->View() == geo::kY ? c.Y() : c.X(), c.Z()};
  return vz;
}

float WindowTrackingAlg::CoG(const CoGMap& planeCoG, unsigned short plane)
{
  const auto it = planeCoG.find(plane);
  if (it == planeCoG.end()) return std::numeric_limits<float>::quiet_NaN();
  return it->second.first / it->second.second;
}

std::vector<rb::Track> WindowTrackingAlg::MakeTrack(const rb::Cluster* slice)
{
  return MakeTrack(slice, *art::ServiceHandle<geo::Geometry>());
}

std::vector<rb::Track> WindowTrackingAlg::MakeTrack(const rb::Cluster* slice, const geo::GeometryBase& geom)
{
  fGeom = &geom;
  if (fCellHalfDepth < 0) fCellHalfDepth = geom.Plane(0)->Cell(0)->HalfD();
  // A new run may load another geometry into the same service object: its file tells.
  if (fCacheGeom != &geom || fPlaneOffset.size() != geom.NPlanes() + 1 || fCacheGDML != geom.GDMLFile()) {
    fCacheGeom = &geom;
    fCacheGDML = geom.GDMLFile();
    fPlaneOffset.assign(1, 0);
    for (unsigned int p = 0; p < geom.NPlanes(); ++p) fPlaneOffset.push_back(fPlaneOffset.back() + geom.Plane(p)->Ncells());
    fCellVZ.assign(fPlaneOffset.back(), {0.0, std::numeric_limits<double>::quiet_NaN()});
  }

  const art::PtrVector<rb::CellHit> all = slice->AllCells();
  HitList hits(all.begin(), all.end());
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return *a < *b; });
  HitList fwdList = hits, revList = hits;

  std::vector<rb::Track> result;
  bool retry = true;
  while (retry) {
    retry = false;
    HitList fwdRemoved, revRemoved;
    double fwdChi = 0, revChi = 0;
    rb::Track fwd = Make3DTrack(fwdList, fwdRemoved, fwdChi, lt);
    rb::Track rev = Make3DTrack(revList, revRemoved, revChi, gt);
    if (fwd.NCell() != 0) fwdChi /= fwd.NCell();
    if (rev.NCell() != 0) revChi /= rev.NCell();
    const bool keepFwd = fwdChi < revChi;
    rb::Track& kept = keepFwd ? fwd : rev;
    HitList& left = keepFwd ? fwdRemoved : revRemoved;
    if (kept.NCell() <= 1) break;
    SetTrackEndPoints(kept);
    result.push_back(std::move(kept));
    if (left.size() > fMinHitsTryAgain) {
      retry = true;
      fwdList = left;
      revList = left;
    }
  }
  MergeContinuations(result);
  return result;
}

void WindowTrackingAlg::MergeContinuations(std::vector<rb::Track>& result) const
{
  if (result.size() <= 1) return;
  // Tracks that continue one another (same way in z, end of one at the start of the other).
  const std::size_t n = result.size();
  std::vector<bool> merged(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (merged[i]) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || merged[j]) continue;
      const TVector3 si = result[i].Start(), sj = result[j].Start(), ei = result[i].Stop(), ej = result[j].Stop();
      const float di = static_cast<float>(result[i].Dir().Z() / std::fabs(result[i].Dir().Z()));
      const float dj = static_cast<float>(result[j].Dir().Z() / std::fabs(result[j].Dir().Z()));
      if (!(di * dj > 0)) continue;
      const TVector3 a = si - ej, b = sj - ei;
      const bool join = (a.Mag() < 2 * fDHitGood && std::fabs(a.Z()) < fDHitGood) ||
                        (b.Mag() < 2 * fDHitGood && std::fabs(b.Z()) < fDHitGood);
      if (!join) continue;
      std::size_t f = i, s = j;
      if (si.Z() * di > sj.Z() * dj) std::swap(f, s);
      // Copies: appending to the result may move the tracks.
      const std::vector<TVector3> tf = result[f].Trajectory(), ts = result[s].Trajectory();
      std::vector<TVector3> traj(tf.begin(), tf.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, tf.size())));
      traj.push_back(0.5 * (tf.back() + ts.front()));
      for (std::size_t k = 2; k < ts.size(); ++k) traj.push_back(ts[k]);
      rb::Track m(result[f].AllCells(), traj.front(), result[f].Dir());
      for (unsigned int h = 0; h < result[s].NCell(); ++h) m.Add(result[s].Cell(h), 1);
      for (std::size_t k = 1; k < traj.size(); ++k) m.AppendTrajectoryPoint(traj[k]);
      result.push_back(std::move(m));
      merged[i] = merged[j] = true;
    }
  }
  std::vector<rb::Track> out;
  for (std::size_t k = 0; k < result.size(); ++k)
    if (k >= n || !merged[k]) out.push_back(std::move(result[k]));
  result.swap(out);
}

rb::Track WindowTrackingAlg::Make3DTrack(const HitList& hits, HitList& removedHits, double& chiSqr, PlaneOrder order)
{
  PlaneMap xMap(order), yMap(order);
  CoGMap cog(order);
  std::vector<int>& pl = fPlaneList;
  pl.clear();
  for (const auto& hit : hits) {
    const double v = MeasuredV(*hit);
    const unsigned short p = hit->Plane();
    if (hit->View() == geo::kX) xMap[p].push_back(hit);
    else if (hit->View() == geo::kY) yMap[p].push_back(hit);
    std::pair<float, float>& c = cog[p];
    c.first = static_cast<float>(c.first + static_cast<double>(hit->ADC()) * v);
    c.second = static_cast<float>(c.second + hit->ADC());
    pl.push_back(p);
  }

  // Isolated planes: gaps measured in the full plane set (ascending).
  std::sort(pl.begin(), pl.end());
  pl.erase(std::unique(pl.begin(), pl.end()), pl.end());
  for (std::size_t k = 0; k < pl.size(); ++k) {
    bool isolated = false;
    if (pl.size() == 1) isolated = false;
    else if (k == 0) isolated = std::abs(pl[0] - pl[1]) > fMaxPlaneSeparation;
    else if (k + 1 == pl.size()) isolated = std::abs(pl[k] - pl[k - 1]) > fMaxPlaneSeparation;
    else
      isolated = std::abs(pl[k] - pl[k - 1]) > fMaxPlaneSeparation && std::abs(pl[k] - pl[k + 1]) > fMaxPlaneSeparation;
    if (!isolated) continue;
    const auto p = static_cast<unsigned short>(pl[k]);
    xMap.erase(p);
    yMap.erase(p);
    cog.erase(p);
  }

  if (ValidTrack(xMap) && ValidTrack(yMap)) {
    double chiX = 0, chiY = 0;
    const rb::Track xt = FitView(xMap, cog, removedHits, geo::kX, chiX);
    const rb::Track yt = FitView(yMap, cog, removedHits, geo::kY, chiY);
    chiSqr = chiX + chiY;
    if (xt.View() != geo::kX || yt.View() != geo::kY) {
      LOG_DEBUG("WindowTrackingAlg") << "no track found in at least one view, return empty track";
      return rb::Track();
    }
    rb::Track trk;
    try {
      trk = xt.ZipWith(yt);
    }
    catch (const cet::exception& e) {
      mf::LogWarning("WindowTrackingAlg") << "attempt to zip tracks failed with exception\n" << e << "\n return empty track";
      return rb::Track();
    }
    TVector3 start = trk.Start(), end = trk.Stop();
    CheckTrackDirectionInY(trk, start, end);
    DetermineInitialDirection(trk);
    return trk;
  }
  if (!xMap.empty() && !yMap.empty() && xMap.size() < fMinViewPlanes && yMap.size() < fMinViewPlanes)
    return ShortTrack(xMap, yMap, cog, chiSqr);
  chiSqr = 1e9;
  return rb::Track();
}

bool WindowTrackingAlg::ValidTrack(const PlaneMap& planeToHit) const
{
  if (planeToHit.empty() || planeToHit.size() < fMinViewPlanes) return false;
  const double span = std::abs(static_cast<int>(planeToHit.begin()->first) - static_cast<int>(planeToHit.rbegin()->first));
  return !(span * fMinHitFraction * 0.5 > static_cast<double>(planeToHit.size()));
}

rb::Track WindowTrackingAlg::FitView(PlaneMap& hits, const CoGMap& planeCoG, HitList& removedHits, geo::View_t view,
                                     double& chiSqr)
{
  std::vector<PlaneMap::iterator> planes;
  for (auto it = hits.begin(); it != hits.end(); ++it) planes.push_back(it);
  if (planes.empty()) return rb::Track();
  const std::size_t nFirst = std::min<std::size_t>(fWindowSize, planes.size());
  bool dir = false;
  if (nFirst < planes.size()) dir = planes[0]->first > planes[nFirst]->first;
  else if (planes.size() > 1) dir = planes[0]->first > planes.back()->first;

  unsigned short startPlane = planes[0]->first;
  HitList prev, curr;
  for (std::size_t k = 0; k < nFirst; ++k) curr.insert(curr.end(), planes[k]->second.begin(), planes[k]->second.end());
  FitWindow(prev, curr, removedHits, planeCoG, view);
  if (curr.empty()) return rb::Track();

  HitList accepted = curr;
  if (nFirst < planes.size()) {
    prev = std::move(curr);
    curr.clear();
    for (std::size_t k = nFirst; k < planes.size(); ++k) {
      if (!curr.empty())
        prev.erase(std::remove_if(prev.begin(), prev.end(), [&](const auto& h) { return h->Plane() == startPlane; }),
                   prev.end());
      if (!prev.empty()) startPlane = prev.front()->Plane();
      curr = std::move(planes[k]->second);
      planes[k]->second.clear();
      FitWindow(prev, curr, removedHits, planeCoG, view);
      prev.insert(prev.end(), curr.begin(), curr.end());
      accepted.insert(accepted.end(), curr.begin(), curr.end());
    }
  }
  return MakeViewTrack(accepted, view, chiSqr, dir, removedHits);
}

unsigned int WindowTrackingAlg::FitWindow(const HitList& prevWindow, HitList& currWindow, HitList& removedHits,
                                          const CoGMap& planeCoG, geo::View_t /*view*/)
{
  const std::size_t np = prevWindow.size(), n = np + currWindow.size();
  fZ.resize(n), fV.resize(n), fW.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const rb::CellHit& h = i < np ? *prevWindow[i] : *currWindow[i - np];
    const auto& vz = CachedVZ(h);
    fZ[i] = vz.second;
    fV[i] = vz.first;
    if (i < np) fW[i] = 2;
  }
  const double cut = fDHitGood * fDHitGood, wideCut = 4 * cut;
  double z1 = 0, v1 = 0, z2 = 0, v2 = 0;
  bool haveLine = false;
  if (np > 0) {
    try {
      geo::LinFitMinDperp(fZ, fV, fW, &z1, &v1, &z2, &v2);
      haveLine = true;
    }
    catch (const cet::exception&) {
      // A previous window that fixes no line (one hit): test against the plane's centre instead.
    }
  }
  fBounds.clear();
  for (std::size_t i = np; i < n; ++i) {
    const rb::CellHit& h = *currWindow[i - np];
    if (i == np || h.Plane() != currWindow[i - np - 1]->Plane()) fBounds.push_back(i);
    fW[i] = 1;
    if (haveLine) {
      if (geo::DsqrToLine(fZ[i], fV[i], z1, v1, z2, v2) > wideCut) fW[i] = 0;
    }
    else {
      const float cog = CoG(planeCoG, h.Plane());
      if (std::fabs(fV[i] - cog) > 4 * fDHitGood) fW[i] = 0;
    }
  }
  if (np == 0 && std::all_of(fW.begin(), fW.end(), [](double w) { return w == 0; })) {
    currWindow.clear();
    return 0;
  }

  if (np == 0) {
    // Worst-plane test: the plane whose removal improves the fit most is dropped.
    fBounds.push_back(n);
    double best = 1e6, worst = 0;
    std::size_t bestSeg = fBounds.size();
    for (std::size_t s = 0; s + 1 < fBounds.size(); ++s) {
      fSaved.assign(fW.begin() + static_cast<std::ptrdiff_t>(fBounds[s]),
                    fW.begin() + static_cast<std::ptrdiff_t>(fBounds[s + 1]));
      std::fill(fW.begin() + static_cast<std::ptrdiff_t>(fBounds[s]),
                fW.begin() + static_cast<std::ptrdiff_t>(fBounds[s + 1]), 0.0);
      try {
        const double chi = geo::LinFitMinDperp(fZ, fV, fW, &z1, &v1, &z2, &v2);
        if (chi < best) best = chi, bestSeg = s;
        if (chi > worst) worst = chi;
      }
      catch (const cet::exception&) {
        // Nothing left to fit without this plane: it stays as it was.
      }
      std::copy(fSaved.begin(), fSaved.end(), fW.begin() + static_cast<std::ptrdiff_t>(fBounds[s]));
    }
    if (bestSeg < fBounds.size() && worst - best > 2.0 * static_cast<double>(n))
      std::fill(fW.begin() + static_cast<std::ptrdiff_t>(fBounds[bestSeg]),
                fW.begin() + static_cast<std::ptrdiff_t>(fBounds[bestSeg + 1]), 0.0);
  }

  haveLine = false;
  for (;;) {
    double a1, b1, a2, b2;
    try {
      geo::LinFitMinDperp(fZ, fV, fW, &a1, &b1, &a2, &b2);
    }
    catch (const cet::exception&) {
      break;
    }
    z1 = a1, v1 = b1, z2 = a2, v2 = b2;
    haveLine = true;
    double worst = 0;
    std::size_t iWorst = n;
    for (std::size_t i = np; i < n; ++i) {
      if (fW[i] == 0) continue;
      const double d = geo::DsqrToLine(fZ[i], fV[i], z1, v1, z2, v2);
      if (d > worst) worst = d, iWorst = i;
    }
    if (iWorst == n || worst <= cut) break;
    fW[iWorst] = 0;
  }
  if (haveLine)
    for (std::size_t i = np; i < n; ++i)
      if (fW[i] == 0 && geo::DsqrToLine(fZ[i], fV[i], z1, v1, z2, v2) < cut) fW[i] = 1;

  fKept.clear();
  for (std::size_t i = np; i < n; ++i) {
    if (fW[i] < 1) removedHits.push_back(currWindow[i - np]);
    else fKept.push_back(currWindow[i - np]);
  }
  currWindow.swap(fKept);
  return static_cast<unsigned int>(currWindow.size());
}

rb::Track WindowTrackingAlg::MakeViewTrack(const HitList& trkHits, geo::View_t view, double& chiSqr, bool dir,
                                           HitList& removedHits)
{
  PlaneMap byPlane(dir ? gt : lt);
  for (const auto& h : trkHits) byPlane[h->Plane()].push_back(h);
  if (!ValidTrack(byPlane)) {
    chiSqr = 1e6;
    return rb::Track();
  }
  chiSqr = 0;
  std::vector<std::pair<double, double>> pts;  // (mean v, z)
  for (const auto& [plane, hs] : byPlane) {
    double sumAV = 0, sumA = 0;
    for (const auto& h : hs) sumAV += h->ADC() * MeasuredV(*h), sumA += h->ADC();
    if (!(sumA > 0)) continue;
    const double mean = sumAV / sumA;
    for (const auto& h : hs) chiSqr += (mean - MeasuredV(*h)) * (mean - MeasuredV(*h)) / 3.8;
    pts.emplace_back(mean, CellZ(*hs.back()));
  }
  if (pts.size() < 2) {
    // No second point to take a direction from: no view track.
    chiSqr = 1e6;
    return rb::Track();
  }
  rb::Track track(trkHits, view, pts[0].first, pts[0].second, pts[1].first - pts[0].first, pts[1].second - pts[0].second);
  for (std::size_t k = 1; k < pts.size(); ++k) track.AppendTrajectoryPoint(pts[k].first, pts[k].second);
  LookForBremsstrahlungHits(track, removedHits);
  return track;
}

void WindowTrackingAlg::LookForBremsstrahlungHits(rb::Track& track, HitList& removedHits) const
{
  std::map<double, double> zToV;
  for (const TVector3& p : track.Trajectory()) zToV[p.Z()] = track.View() == geo::kY ? p.Y() : p.X();
  HitList stay;
  for (const auto& h : removedHits) {
    const auto it = zToV.find(CellZ(*h));
    const double v = MeasuredV(*h);
    if (h->View() == track.View() && it != zToV.end() && std::fabs(v - it->second) < 8 * fDHitGood) track.Add(h, 1);
    else stay.push_back(h);
  }
  removedHits.swap(stay);
}

void WindowTrackingAlg::ShortTrackRemoveExtraPlane(PlaneMap& hits, CoGMap& planeCoG, unsigned short& removedPlane) const
{
  std::size_t fewest = 1000000;
  for (const auto& [plane, hs] : hits)
    if (hs.size() < fewest) fewest = hs.size(), removedPlane = plane;
  hits.erase(removedPlane);
  planeCoG.erase(removedPlane);
}

rb::Track WindowTrackingAlg::ShortViewTrack(const PlaneMap& hits, const CoGMap& planeCoG, bool twoPlanes, int firstPlane,
                                            int secondPlane, geo::View_t view) const
{
  HitList all;
  for (const auto& [plane, hs] : hits) all.insert(all.end(), hs.begin(), hs.end());
  const HitList& first = hits.at(static_cast<unsigned short>(firstPlane));
  const float z1 = static_cast<float>(Center(*first.front()).Z());
  float start, dv, dz;
  if (twoPlanes) {
    const HitList& second = hits.at(static_cast<unsigned short>(secondPlane));
    start = CoG(planeCoG, static_cast<unsigned short>(firstPlane));
    dv = CoG(planeCoG, static_cast<unsigned short>(secondPlane)) - start;
    dz = static_cast<float>(Center(*second.front()).Z()) - z1;
  }
  else {
    start = static_cast<float>(MeasuredV(*first.front()));
    dv = static_cast<float>(MeasuredV(*first.back())) - start;
    dz = static_cast<float>(2 * fCellHalfDepth);
  }
  if (dv == 0) dv = static_cast<float>(fCellHalfDepth);
  return rb::Track(all, view, start, z1, dv, dz);
}

void WindowTrackingAlg::ShortTrackExtraPlane(const PlaneMap& hits, const CoGMap& planeCoG, TrajPoints& trajPoints,
                                             rb::Track& viewTrack, unsigned short removedPlane, int refIndex) const
{
  double c0[3];
  fGeom->Plane(removedPlane)->Cell(0)->GetCenter(c0);
  const float zR = static_cast<float>(c0[2]);
  const float cog = CoG(planeCoG, removedPlane);
  const bool isX = viewTrack.View() == geo::kX;
  const TVector3 d = viewTrack.Dir();
  const float dirZ = static_cast<float>(d.Z()), dirV = static_cast<float>(isX ? d.X() : d.Y());
  const TVector3& ref = trajPoints[static_cast<std::size_t>(refIndex)].second;
  const float refV = static_cast<float>(isX ? ref.X() : ref.Y());
  const float expected = refV + (dirV / dirZ) * std::fabs(zR - static_cast<float>(ref.Z()));
  const float dV = cog - refV;
  if (std::fabs(expected - cog) < 8 * fDHitGood && dV * dirV > 0) {
    trajPoints.emplace_back(viewTrack.View(), isX ? TVector3(cog, 0, zR) : TVector3(0, cog, zR));
    const auto it = hits.find(removedPlane);
    if (it != hits.end())
      for (const auto& h : it->second) viewTrack.Add(h, 1);
  }
}

rb::Track WindowTrackingAlg::ShortTrack(const PlaneMap& xViewHits, const PlaneMap& yViewHits, const CoGMap& planeCoG,
                                        double& chiSqr)
{
  CoGMap cog = planeCoG;
  PlaneMap xs = xViewHits, ys = yViewHits;
  unsigned short removedX = 0, removedY = 0;
  if (xs.size() > 2) ShortTrackRemoveExtraPlane(xs, cog, removedX);
  if (ys.size() > 2) ShortTrackRemoveExtraPlane(ys, cog, removedY);

  const int x1 = xs.begin()->first, y1 = ys.begin()->first;
  const bool twoX = xs.size() == 2, twoY = ys.size() == 2;
  const int x2 = twoX ? xs.rbegin()->first : 0, y2 = twoY ? ys.rbegin()->first : 0;
  bool make = false;
  if (twoX && !twoY) make = std::abs(x1 - x2) <= 2 && x1 - y1 >= -1 && x1 - y1 <= 1 && x2 - y1 >= -1 && x2 - y1 <= 1;
  else if (twoY && !twoX) make = std::abs(y1 - y2) <= 2 && y1 - x1 >= -1 && y1 - x1 <= 1 && y2 - x1 >= -1 && y2 - x1 <= 1;
  else if (twoX && twoY)
    make = std::abs(y1 - y2) <= 2 && std::abs(x1 - x2) <= 2 && y1 - x1 >= -1 && y1 - x1 <= 1 && y2 - x2 >= -1 &&
           y2 - x2 <= 1;
  if (!make) return rb::Track();

  rb::Track xt = ShortViewTrack(xs, cog, twoX, x1, x2, geo::kX);
  rb::Track yt = ShortViewTrack(ys, cog, twoY, y1, y2, geo::kY);
  chiSqr = 1;

  const auto zOf = [&](const PlaneMap& m, int p) { return Center(*m.at(static_cast<unsigned short>(p)).front()).Z(); };
  const auto cogOf = [&](int p) { return static_cast<double>(CoG(cog, static_cast<unsigned short>(p))); };
  TrajPoints pts;
  pts.emplace_back(geo::kX, TVector3(cogOf(x1), 0, zOf(xs, x1)));
  pts.emplace_back(geo::kY, TVector3(0, cogOf(y1), zOf(ys, y1)));
  if (twoX) pts.emplace_back(geo::kX, TVector3(cogOf(x2), 0, zOf(xs, x2)));
  if (twoY) pts.emplace_back(geo::kY, TVector3(0, cogOf(y2), zOf(ys, y2)));

  // The extra plane is tested against the view's own second-plane point; a view without one
  // (more than two planes left) has nothing to test it against and is left as it is.
  if (xViewHits.size() > 2 && twoX) ShortTrackExtraPlane(xViewHits, planeCoG, pts, xt, removedX, 2);
  if (yViewHits.size() > 2 && twoY) ShortTrackExtraPlane(yViewHits, planeCoG, pts, yt, removedY, twoX ? 3 : 2);

  const bool ascending = cog.begin()->first < cog.rbegin()->first;
  std::stable_sort(pts.begin(), pts.end(), ascending ? ltvec : gtvec);
  const TVector3 xd = xt.Dir(), yd = yt.Dir();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const TVector3& nb = pts[i == 0 ? 1 : i - 1].second;
    TVector3& p = pts[i].second;
    const double dz = p.Z() - nb.Z();
    if (pts[i].first == geo::kX) p.SetY(nb.Y() + dz * (yd.Y() / yd.Z()));
    else p.SetX(nb.X() + dz * (xd.X() / xd.Z()));
  }

  rb::Track track(xt.AllCells(), pts.front().second, pts.back().second - pts.front().second);
  for (unsigned int i = 0; i < yt.NCell(); ++i) track.Add(yt.Cell(i), 1);
  for (std::size_t i = 1; i < pts.size(); ++i) track.AppendTrajectoryPoint(pts[i].second);
  TVector3 start = pts.front().second, end = pts.back().second;
  CheckTrackDirectionInY(track, start, end);
  TVector3 a = pts.front().second, b = pts.back().second;
  if (!geo::ClampRayToDetectorVolume(&a, &b, fGeom)) return rb::Track();
  return track;
}

void WindowTrackingAlg::SetTrackEndPoints(rb::Track& track) const
{
  if (track.NTrajectoryPoints() < 2 || track.NCell() == 0) return;
  unsigned int lo = ~0u, hi = 0;
  for (unsigned int i = 0; i < track.NCell(); ++i) {
    lo = std::min<unsigned int>(lo, track.Cell(i)->Plane());
    hi = std::max<unsigned int>(hi, track.Cell(i)->Plane());
  }
  HitList loHits, hiHits;
  for (unsigned int i = 0; i < track.NCell(); ++i) {
    if (track.Cell(i)->Plane() == lo) loHits.push_back(track.Cell(i));
    if (track.Cell(i)->Plane() == hi) hiHits.push_back(track.Cell(i));
  }
  std::sort(loHits.begin(), loHits.end(), sortCellPtr);
  std::sort(hiHits.begin(), hiHits.end(), sortCellPtr);
  const std::vector<TVector3>& t = track.Trajectory();
  const TVector3 endDir = t[t.size() - 1] - t[t.size() - 2], startDir = t[1] - t[0];
  HitList* startSet = &loHits;
  HitList* endSet = &hiHits;
  if (endDir.Z() < 0) std::swap(startSet, endSet);
  const geo::View_t startView = startSet->front()->View(), endView = endSet->front()->View();
  art::Ptr<rb::CellHit> startCell = startSet->back(), endCell = endSet->front();
  if (startView == geo::kX && startDir.X() > 0) startCell = startSet->front();
  if (endView == geo::kX && endDir.X() > 0) endCell = endSet->back();
  const TVector3 cs = Center(*startCell), ce = Center(*endCell);
  FindEndPoint(startView, cs.X(), cs.Y(), cs.Z(), track.Start(), track.Dir(), true, track);
  FindEndPoint(endView, ce.X(), ce.Y(), ce.Z(), track.Stop(), track.StopDir(), false, track);
}

void WindowTrackingAlg::FindEndPoint(geo::View_t view, double cx, double cy, double cz, TVector3 endPoint,
                                     TVector3 epDir, bool start, rb::Track& track) const
{
  const double dZ = fGeom->Plane(0)->Cell(0)->HalfD();
  const int iv = view == geo::kX ? 0 : 1;
  const double cv = iv == 0 ? cx : cy, pv = endPoint[iv], dv = epDir[iv];
  if (dv == 0) return;
  const double dV = std::fabs(cv - pv);
  const TVector3 unitV = epDir * (1 / dv);
  const double sign = ((dv > 0 && start) || (dv < 0 && !start)) ? -1 : 1;
  TVector3 cand = endPoint + sign * dV * unitV;
  if (cand == endPoint) return;
  if (std::fabs(cand.Z() - cz) > dZ) {
    const double s2 = ((epDir.Z() > 0 && start) || (epDir.Z() < 0 && !start)) ? -1 : 1;
    cand = endPoint + s2 * dZ * TVector3(epDir.X() / epDir.Z(), epDir.Y() / epDir.Z(), 1);
  }
  if (std::isnan(cand.X()) || std::isnan(cand.Y()) || std::isnan(cand.Z())) return;
  if (start) track.PrependTrajectoryPoint(cand);
  else track.AppendTrajectoryPoint(cand);
}

void WindowTrackingAlg::CheckTrackDirectionInY(rb::Track& track, TVector3& start, TVector3& end) const
{
  if (!(end.Y() > start.Y())) return;
  const std::vector<TVector3> t = track.Trajectory();
  const std::size_t n = t.size();
  if (n < 2) return;
  rb::Track rev(track.AllCells(), end, t[n - 2] - end);
  for (std::size_t k = n - 1; k-- > 0;) rev.AppendTrajectoryPoint(t[k]);
  track = std::move(rev);
  start = track.Start();
  end = track.Stop();
}

void WindowTrackingAlg::DetermineInitialDirection(rb::Track& track) const
{
  const std::size_t m = std::min<std::size_t>(fNTrajectory, track.NTrajectoryPoints());
  std::vector<double> x(m), y(m), z(m), w(m, 1.0);
  for (std::size_t i = 0; i < m; ++i) {
    const TVector3 p = track.TrajectoryPoint(static_cast<unsigned int>(i));
    x[i] = p.X(), y[i] = p.Y(), z[i] = p.Z();
  }
  double zx1, x1, zx2, x2, zy1, y1, zy2, y2;
  geo::LinFitMinDperp(z, x, w, &zx1, &x1, &zx2, &x2);
  geo::LinFitMinDperp(z, y, w, &zy1, &y1, &zy2, &y2);
  // Each fit's first end goes with the first point: the end nearer to it in z.
  if (std::fabs(z[0] - zx1) > std::fabs(z[0] - zx2)) std::swap(zx1, zx2), std::swap(x1, x2);
  if (std::fabs(z[0] - zy1) > std::fabs(z[0] - zy2)) std::swap(zy1, zy2), std::swap(y1, y2);
  const TVector3 start(x1, y1, z[0]), end(x2, y2, z[m - 1]);
  track.SetDir(end - start);
}

}  // namespace trk
