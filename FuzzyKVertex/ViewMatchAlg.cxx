#include "FuzzyKVertex/ViewMatchAlg.h"

#include <algorithm>
#include <cmath>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/RecoHit.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace fuzz {

namespace {

constexpr unsigned int kNoPlane = 999;

bool Finite(const TVector3& v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

/// Points a prong that lies in one plane, or along the planes, from its start to the far corner
/// of its hit extent in the direction it already has.
void RepairDirection(rb::Prong& p, geo::View_t view, double halfW)
{
  const bool isX = view == geo::kX;
  const TVector3 dir = p.Dir();
  const double u = isX ? dir.X() : dir.Y();
  const double dz = dir.Z();
  const double start = isX ? p.Start().X() : p.Start().Y();
  const double z = p.Start().Z();
  const double lo = isX ? p.MinX() : p.MinY();
  const double hi = isX ? p.MaxX() : p.MaxY();
  const double zEnd = dz > 0 ? p.MaxZ() + halfW - z : p.MinZ() - halfW - z;
  if (dz == 0 || u == 0) return;
  p.SetDir(u > 0 ? hi + halfW - start : lo - halfW - start, zEnd);
}

bool NeedsRepair(const rb::Prong& p, geo::View_t view)
{
  const double u = view == geo::kX ? p.Dir().X() : p.Dir().Y();
  return p.MinPlane() == p.MaxPlane() || std::acos(std::abs(u)) < 0.01;
}

}  // namespace

ViewMatchAlg::ViewMatchAlg(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void ViewMatchAlg::reconfigure(const fhicl::ParameterSet&) {}

void ViewMatchAlg::LoadProngs(std::vector<rb::Prong> prongs)
{
  fXProngs.clear();
  fYProngs.clear();
  fMatchedProngs.clear();
  fUnmatchedProngs.clear();
  for (rb::Prong& p : prongs) {
    if (p.View() == geo::kX) fXProngs.push_back(std::move(p));
    else if (p.View() == geo::kY) fYProngs.push_back(std::move(p));
  }
}

TVector3 ViewMatchAlg::PairDirection(const TVector3& xdir, const TVector3& ydir)
{
  const double ux = xdir.X(), uzx = xdir.Z();
  const double uy = ydir.Y(), uzy = ydir.Z();
  const bool backward = uzx < 0 && uzy < 0;
  const double tx = std::tan(std::acos(ux));
  const double ty = std::tan(std::acos(uy));
  const double n = std::sqrt(1 / (ty * ty) + (1 + 1 / (tx * tx)));
  const double cx = 1 / (n * tx);
  const double cy = 1 / (n * ty);
  double cz = std::sqrt(1 - cx * cx - cy * cy);
  if (backward) cz = -cz;
  TVector3 d(cx, cy, cz);
  if (Finite(d)) return d;
  // The tangents are infinite or undefined for a component of +-1 or a prong along the planes;
  // the same direction written without them:
  d.SetXYZ(ux * std::abs(uzy), uy * std::abs(uzx), std::abs(uzx) * std::abs(uzy));
  if (d.Mag2() == 0) d.SetXYZ(ux, uy, 0);
  if (d.Mag2() == 0) return d;
  d = d.Unit();
  if (backward) d.SetZ(-std::abs(d.Z()));
  return d;
}

rb::Prong ViewMatchAlg::MakeTestProng(const rb::Prong& xprong, const rb::Prong& yprong, TVector3* newDir,
                                      TVector3* vert)
{
  rb::Cluster clust;
  for (unsigned int k = 0; k < xprong.NCell(); ++k) clust.Add(xprong.Cell(k), xprong.Weight(k));
  for (unsigned int k = 0; k < yprong.NCell(); ++k) clust.Add(yprong.Cell(k), yprong.Weight(k));
  *newDir = PairDirection(xprong.Dir(), yprong.Dir());
  *vert = TVector3(xprong.Start().X(), yprong.Start().Y(), xprong.Start().Z());
  return rb::Prong(clust, *vert, *newDir, 0);
}

std::vector<std::pair<double, double>> ViewMatchAlg::CalcEnergyProfile(rb::Prong prong, TVector3 dir, TVector3 start,
                                                                       double* total, geo::View_t view)
{
  static constexpr double kDx[3] = {-0.67, 0, 0.67};
  static constexpr double kDz[3] = {-1, 0, 1};
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<calib::Calibrator> cal;
  *total = 0;
  std::vector<std::pair<double, double>> profile;
  const unsigned int n = prong.NCell(view);
  profile.reserve(9 * n);
  for (unsigned int k = 0; k < n; ++k) {
    const art::Ptr<rb::CellHit> hit = prong.Cell(view, k);
    const rb::RecoHit rhit = cal->MakeRecoHit(*hit, prong.W(hit.get()));
    if (!rhit.IsCalibrated()) continue;
    const double e = rhit.GeV() * prong.Weight(view, k) / 9;
    for (double dx : kDx) {
      for (double dz : kDz) {
        *total += e;
        double s = -1;
        geom->ClosestApproach(hit->Plane(), hit->Cell(), start, dir, dx, dz, nullptr, &s);
        profile.emplace_back(s, e);
      }
    }
  }
  std::sort(profile.begin(), profile.end());
  return profile;
}

double ViewMatchAlg::KuiperTest(std::vector<std::pair<double, double>> xlist,
                                std::vector<std::pair<double, double>> ylist, double shift, double xgev, double ygev)
{
  if (xgev <= 0 || ygev <= 0) return -1;
  double best = 2, bestShift = -13;
  for (double sd = shift - 12; sd < shift + 12.01; sd += 0.5) {
    double dPlus = -1e-5, dMinus = -1e-5;
    double sumX = 0, sumY = 0;
    std::size_t ix = 0, iy = 0;
    while (ix < xlist.size() && iy < ylist.size()) {
      if (ylist[iy].first >= xlist[ix].first + sd)
        sumX += xlist[ix++].second;
      else
        sumY += ylist[iy++].second;
      const double cy = sumY / ygev, cx = sumX / xgev;
      dPlus = std::max(dPlus, cy - cx);
      dMinus = std::max(dMinus, cx - cy);
    }
    const double k = std::max(dPlus, 0.0) + std::max(dMinus, 0.0);
    if (k < best) {
      best = k;
      bestShift = sd;
    }
  }
  ksshift.push_back(bestShift);
  return best;
}

void ViewMatchAlg::Matching()
{
  art::ServiceHandle<geo::Geometry> geom;
  fMatchedProngs.clear();
  fUnmatchedProngs.clear();
  ksshift.clear();
  const std::size_t nX = fXProngs.size(), nY = fYProngs.size();
  std::vector<std::vector<double>> score(nX, std::vector<double>(nY, -1));
  const double halfW = geom->Plane(0)->Cell(0)->HalfW();

  for (std::size_t i = 0; i < nX; ++i) {
    rb::Prong& xp = fXProngs[i];
    const int ixPlane = xp.MinPlane(), fxPlane = xp.MaxPlane();
    const double dirX = xp.Dir().Z();
    if (NeedsRepair(xp, geo::kX)) RepairDirection(xp, geo::kX, halfW);
    for (std::size_t j = 0; j < nY; ++j) {
      rb::Prong& yp = fYProngs[j];
      const int iyPlane = yp.MinPlane(), fyPlane = yp.MaxPlane();
      const double dirY = yp.Dir().Z();
      if (i == 0 && NeedsRepair(yp, geo::kY)) RepairDirection(yp, geo::kY, halfW);
      score[i][j] = -1;
      if (dirX * dirY < 0) continue;

      TVector3 dir, start;
      const rb::Prong trial = MakeTestProng(xp, yp, &dir, &start);

      double vx = start.X(), vy = start.Y(), vz = start.Z();
      const double hw = geom->DetHalfWidth(), hh = geom->DetHalfHeight(), len = geom->DetLength();
      if (vx < -hw) vx = 15 - hw;
      if (vx > hw) vx = hw - 15;
      if (vy < -hh) vy = 15 - hh;
      if (vy > hh) vy = hh - 15;
      if (vz < 0) vz = 2;
      if (vz > len) vz = len - 2;

      geo::View_t vtxView = geo::kX;
      unsigned int vtxPlane = kNoPlane;
      const geo::CellUniqueId id = geom->CellId(vx, vy, vz, 1.5, 1.5, 6.0, 1.0);
      if (id != 0) {
        vtxPlane = geom->getPlaneID(id);
        vtxView = geom->Plane(vtxPlane)->View();
      }

      double xgev = 0, ygev = 0;
      const auto xprof = CalcEnergyProfile(trial, dir, start, &xgev, geo::kX);
      const auto yprof = CalcEnergyProfile(trial, dir, start, &ygev, geo::kY);

      double shift = 0;
      if (vtxPlane != kNoPlane) {
        const unsigned int next = geom->NextPlaneOtherView(vtxPlane, dirX > 0 ? +1 : -1);
        double zs = vz;
        if (next != geo::kPLANE_NOT_FOUND) {
          double xyz[3];
          geom->Plane(next)->Cell(0)->GetCenter(xyz);
          zs = xyz[2];
        }
        const double xs = vx + (zs - vz) * dir.X() / dir.Z();
        const double ys = vy + (zs - vz) * dir.Y() / dir.Z();
        const double d = util::pythag(vx - xs, vy - ys, vz - zs);
        // A trial direction along the planes has no crossing point: scan about 0 then.
        if (std::isfinite(d)) {
          const bool sameSign = (vtxView == geo::kX) == (dirX > 0);
          shift = sameSign ? d : -d;
        }
      }

      const int ex = fxPlane - ixPlane + 1, ey = fyPlane - iyPlane + 1;
      if (iyPlane <= fxPlane && fyPlane >= ixPlane) {
        const double k = KuiperTest(xprof, yprof, shift, xgev, ygev);
        if ((ex > 1 && ey > 1) || (ey == 1 && iyPlane - 1 == ixPlane && iyPlane + 1 == fxPlane) ||
            (ex == 1 && ixPlane - 1 == iyPlane && ixPlane + 1 == fyPlane))
          score[i][j] = k;
      }
      else if (ixPlane == fxPlane && iyPlane == fyPlane && dirX * dirY > 0 &&
               (iyPlane - 1 == ixPlane || iyPlane + 1 == ixPlane)) {
        score[i][j] = KuiperTest(xprof, yprof, shift, xgev, ygev);
      }
    }
  }

  std::vector<bool> xUsed(nX, false), yUsed(nY, false);
  while (true) {
    double best = -1;
    std::size_t xb = 0, yb = 0;
    for (std::size_t i = 0; i < nX; ++i) {
      for (std::size_t j = 0; j < nY; ++j) {
        const double s = score[i][j];
        if (s >= 0 && (s <= best || best == -1)) {
          best = s;
          xb = i;
          yb = j;
        }
      }
    }
    if (best < 0) break;
    const rb::Prong& xp = fXProngs[xb];
    const rb::Prong& yp = fYProngs[yb];
    rb::Prong matched;
    for (unsigned int k = 0; k < xp.NCell(); ++k) matched.Add(xp.Cell(k), xp.Weight(k));
    for (unsigned int k = 0; k < yp.NCell(); ++k) matched.Add(yp.Cell(k), yp.Weight(k));
    matched.SetID(xp.ID());
    matched.SetStart(TVector3(xp.Start().X(), yp.Start().Y(), xp.Start().Z()));
    matched.SetDir(PairDirection(xp.Dir(), yp.Dir()));
    fMatchedProngs.push_back(std::move(matched));
    xUsed[xb] = yUsed[yb] = true;
    for (std::size_t j = 0; j < nY; ++j) score[xb][j] = -1;
    for (std::size_t i = 0; i < nX; ++i) score[i][yb] = -1;
  }
  for (std::size_t i = 0; i < nX; ++i)
    if (!xUsed[i]) fUnmatchedProngs.push_back(fXProngs[i]);
  for (std::size_t j = 0; j < nY; ++j)
    if (!yUsed[j]) fUnmatchedProngs.push_back(fYProngs[j]);
}

}  // namespace fuzz
