#include "TrackFit/KalmanGeoHelper.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace trk {

namespace {

constexpr std::array<double, 6> kFarEff0{0.204074, -2.45217e-06, -3.61656e-07, 4.38289e-11, 4.3173e-13, 0};
constexpr std::array<double, 6> kFarEff1{0.126228, 0.000377528, 7.85744e-07, -4.65944e-10, -1.0345e-12, 0};
constexpr std::array<double, 6> kFarEff2{0.327222,     -0.000580372, 7.42265e-07,
                                         1.27296e-09, -1.13353e-12, -1.13839e-15};
constexpr std::array<double, 6> kFarEff3{0.0135419, -8.28103e-05, 8.92098e-08, 5.64673e-11, -6.05079e-14, 0};

constexpr std::array<double, 6> kNearEff0{0.139861, -5.05093e-05, 2.66785e-07, -3.65295e-10, -1.46979e-11, 0};
constexpr std::array<double, 6> kNearEff1{0.525903, 0.000200583, -4.07681e-07, 5.28495e-10, 2.01945e-11, 0};
constexpr std::array<double, 6> kNearEff2{0.0239177,    -6.04344e-05, -1.08969e-07,
                                          -3.69116e-10, 2.01116e-11,  5.79678e-14};
constexpr std::array<double, 6> kNearEff3{-0.00103056, 1.7984e-05, -3.04568e-07, -7.85076e-10, 3.55217e-12, 0};

/// Centre and half-sizes of a cell in the coordinates of its view: (z, v, half-depth, half-width).
struct CellBox {
  double z, v, dz, dv;
};

CellBox BoxOf(const geo::CellGeo* cell, geo::View_t view)
{
  double c[3];
  cell->GetCenter(c);
  return {c[2], view == geo::kY ? c[1] : c[0], cell->HalfD(), cell->HalfW()};
}

}  // namespace

KalmanGeoHelper::KalmanGeoHelper() : KalmanGeoHelper(true) {}

KalmanGeoHelper::KalmanGeoHelper(bool badChan)
  : KalmanGeoHelper(*art::ServiceHandle<geo::Geometry>(), art::ServiceHandle<chaninfo::BadChanList>().get(), badChan)
{
}

KalmanGeoHelper::KalmanGeoHelper(const geo::GeometryBase& geom, const chaninfo::BadChanList* badc, bool badChan)
  : fBadChannels(badChan), fgeom(&geom), fbadc(badc)
{
  if (fBadChannels && !fbadc)
    throw cet::exception("KalmanGeoHelper") << "bad channels requested without a bad-channel service\n";
  SetupHelper();
}

void KalmanGeoHelper::SetupHelper()
{
  fnmaxplane = static_cast<int>(fgeom->NPlanes());
  const int det = static_cast<int>(fgeom->DetId());
  fd = det == onyxdaq::cnv::kFARDET;
  nd = det == onyxdaq::cnv::kNEARDET;
  rozi = det == onyxdaq::cnv::kROZI;
  fclipperLength = 1.5;
  if (fd || nd) {
    fHasModel = true;
    fwlow = fd ? -700 : -200;
    fwhigh = -fwlow;
    flengthmax = 6;
    fllow = fd ? 3.4 : 3.0;
    flhigh = 3.75;
    effpar0.p = fd ? kFarEff0 : kNearEff0;
    effpar1.p = fd ? kFarEff1 : kNearEff1;
    effpar2.p = fd ? kFarEff2 : kNearEff2;
    effpar3.p = fd ? kFarEff3 : kNearEff3;
    return;
  }
  if (!rozi)
    std::cerr << "This geometry is not rozi, nd, or fd. This object doesn't know what to do" << std::endl;
  // The prototype and every other detector: efficiency 1, so a cell is missed only below the
  // clipper length. The window and cap are set for completeness; with no model they change nothing.
  fHasModel = false;
  fwhigh = std::max(fgeom->DetHalfWidth(), fgeom->DetHalfHeight());
  fwlow = -fwhigh;
  flengthmax = 6;
}

double KalmanGeoHelper::Efficiency(double w, double length) const
{
  if (!fHasModel) return 1;
  const double s0 = effpar0(w), c = effpar1(w), s2 = effpar2(w), s3 = effpar3(w);
  if (length < fllow) return s0 * length + c;
  if (length < flhigh) return s2 * length + (s0 - s2) * fllow + c;
  return s3 * length + (s2 - s3) * flhigh + (s0 - s2) * fllow + c;
}

double KalmanGeoHelper::CalcMissFrac(double dist, double w, geo::View_t) const
{
  if (dist < fclipperLength) return 1;
  const double length = std::min(dist, flengthmax);
  w = std::clamp(w, fwlow, fwhigh);
  const double e = std::clamp(Efficiency(w, length), 0.0, 1.0);
  return 1 - e;
}

double KalmanGeoHelper::BestTrackPoint(double z, double v, double halfz, double halfv, std::vector<double>& bestPos,
                                       double z0, double v0, double dz, double dv) const
{
  const double zlo = z - halfz, zhi = z + halfz, vlo = v - halfv, vhi = v + halfv;
  const auto put = [&bestPos](double bz, double bv, double ddz, double ddv) {
    bestPos[0] = bz;
    bestPos[1] = bv;
    return ddz * ddz + ddv * ddv;
  };
  if (dz == 0) return put(z0, v, 0, (zlo <= z0 && z0 <= zhi) ? vhi - vlo : 0);
  const double s = dv / dz;
  const double vL = v0 + (zlo - z0) * s, vH = v0 + (zhi - z0) * s;
  // A flat line never meets the v faces; the rows that would use zL and zH cannot be reached then.
  const double zL = s != 0 ? z0 + (vlo - v0) / s : z0;
  const double zH = s != 0 ? z0 + (vhi - v0) / s : z0;
  const bool vLin = vlo <= vL && vL <= vhi;
  if (s > 0) {
    if (vLin && vH <= vhi) return put(z, (vL + vH) / 2, zhi - zlo, vH - vL);
    if (vLin && vH > vhi) return put((zlo + zH) / 2, (vL + vhi) / 2, zH - zlo, vhi - vL);
    if (vL < vlo && vlo <= vH && vH <= vhi) return put((zL + zhi) / 2, (vlo + vH) / 2, zhi - zL, vH - vlo);
    if (vL < vlo && vlo <= vH && vH > vhi) return put((zL + zH) / 2, v, zH - zL, vhi - vlo);
    if (vL < vlo) return put(zhi, vlo, 0, 0);
    return put(zlo, vhi, 0, 0);
  }
  if (vLin && vH >= vlo) return put(z, (vL + vH) / 2, zhi - zlo, vH - vL);
  if (vLin && vH < vlo) return put((zlo + zL) / 2, (vL + vlo) / 2, zlo - zL, vL - vlo);
  if (vH <= vhi && vhi <= vL && vH >= vlo) return put((zH + zhi) / 2, (vhi + vH) / 2, zH - zhi, vhi - vH);
  if (vH <= vhi && vhi <= vL && vH < vlo) return put((zH + zL) / 2, v, zH - zL, vhi - vlo);
  if (vL > vhi) return put(s == 0 ? z : zhi, vhi, 0, 0);
  return put(s == 0 ? z : zlo, vlo, 0, 0);
}

template <class OnCell>
int KalmanGeoHelper::WalkLine(geo::View_t view, double vi, double zi, double vf, double zf, OnCell&& onCell) const
{
  const geo::GeometryBase& geom = *fgeom;
  const int nPlanes = static_cast<int>(geom.NPlanes());
  if (nPlanes == 0) return 0;
  double length = geom.DetLength();
  int estimatePlanes = nPlanes;
  if (!fd) {
    // Away from the far detector the planes are not evenly spread over the length: estimate from
    // plane 100, or the last plane of a smaller detector.
    const int ref = std::min(100, nPlanes - 1);
    double c[3];
    geom.Plane(ref)->Cell(0)->GetCenter(c);
    length = c[2];
    estimatePlanes = std::max(ref, 1);
  }
  const bool isY = view == geo::kY;
  TVector3 rA = isY ? TVector3(0, vi, zi) : TVector3(vi, 0, zi);
  TVector3 rB = isY ? TVector3(0, vf, zf) : TVector3(vf, 0, zf);
  geo::ClampRayToDetectorVolume(&rA, &rB, &geom);
  if (rA.Z() > rB.Z()) std::swap(rA, rB);
  const double za = rA.Z(), zb = rB.Z();
  const double va = isY ? rA.Y() : rA.X(), vb = isY ? rB.Y() : rB.X();
  const double dvdz = zb == za ? 0 : (vb - va) / (zb - za);

  const double pitch = length / estimatePlanes;
  long start = pitch > 0 ? static_cast<long>(std::trunc(std::trunc(za) / pitch)) : 0;
  start = std::clamp<long>(start, 0, nPlanes - 1);
  const auto upstreamFace = [&geom](long p) {
    const geo::CellGeo* c0 = geom.Plane(static_cast<unsigned>(p))->Cell(0);
    double c[3];
    c0->GetCenter(c);
    return c[2] - c0->HalfD();
  };
  while (start > 0 && !(upstreamFace(start) < za)) --start;

  const double H = isY ? geom.DetHalfHeight() : geom.DetHalfWidth();
  int count = 0;
  for (int p = static_cast<int>(start); p < nPlanes; ++p) {
    const geo::PlaneGeo* plane = geom.Plane(static_cast<unsigned>(p));
    if ((plane->View() == geo::kY) != isY) continue;
    const CellBox slab = BoxOf(plane->Cell(0), view);
    if (za > slab.z + slab.dz) continue;
    if (slab.z - slab.dz > zb) break;
    double vlo = va, vhi = vb;
    if (zb != za) {
      vlo = va + (std::max(slab.z - slab.dz, za) - za) * dvdz;
      vhi = va + (std::min(slab.z + slab.dz, zb) - za) * dvdz;
    }
    if (vlo > vhi) std::swap(vlo, vhi);

    const int nCells = static_cast<int>(plane->Ncells());
    long c = H > 0 ? static_cast<long>(std::trunc(std::trunc(vlo + H) / (2 * H / nCells))) : 0;
    c = std::clamp<long>(c, 0, nCells - 1);
    while (c > 0) {
      const CellBox b = BoxOf(plane->Cell(static_cast<int>(c)), view);
      if (b.v - b.dv < vlo) break;
      --c;
    }
    for (int ic = static_cast<int>(c); ic < nCells; ++ic) {
      const CellBox b = BoxOf(plane->Cell(ic), view);
      if (vlo > b.v + b.dv) continue;
      if (b.v - b.dv > vhi) break;
      if (onCell(p, ic, CellBox{b.z, b.v, slab.dz, b.dv}, za, va, zb - za, vb - va, count)) return count;
    }
  }
  return count;
}

int KalmanGeoHelper::CountMissedCellsOnLine(geo::View_t view, double vi, double zi, double vf, double zf,
                                            int maxCells) const
{
  return WalkLine(view, vi, zi, vf, zf,
                  [this, maxCells](int p, int c, const CellBox&, double, double, double, double, int& count) {
                    if (fBadChannels && (fbadc->IsBad(p, c) || fbadc->IsLowEfficiency(p, c))) return false;
                    ++count;
                    return count > maxCells;
                  });
}

int KalmanGeoHelper::CountMissedCellsOnLine(geo::View_t view, double vi, double zi, double vf, double zf,
                                            std::vector<geo::OfflineChan>& hitsonline,
                                            std::vector<double>& distance) const
{
  std::vector<double> scratch(2);
  return WalkLine(view, vi, zi, vf, zf,
                  [&](int p, int c, const CellBox& b, double z0, double v0, double dz, double dv, int& count) {
                    ++count;
                    const double chord2 = BestTrackPoint(b.z, b.v, b.dz, b.dv, scratch, z0, v0, dz, dv);
                    hitsonline.emplace_back(static_cast<unsigned short>(p), static_cast<unsigned short>(c));
                    distance.push_back(std::sqrt(chord2));
                    return false;
                  });
}

int KalmanGeoHelper::MatchTrajectoryToPlane(TVector3 traj, int minplane, int maxplane) const
{
  const int lo = std::max(minplane, 0), hi = std::min(maxplane, fnmaxplane - 1);
  const geo::CellUniqueId id = fgeom->CellId(traj.X(), traj.Y(), traj.Z(), 1.0, 1.0, 0.1, 2.0);
  if (id != 0) {
    int ip = -1;
    fgeom->IdToPlane(id, &ip);
    return ip;
  }
  for (int p = hi; p >= lo; --p) {
    const geo::PlaneGeo* plane = fgeom->Plane(static_cast<unsigned>(p));
    const geo::View_t view = plane->View() == geo::kY ? geo::kY : geo::kX;
    const double v = view == geo::kY ? traj.Y() : traj.X();
    const double H = view == geo::kY ? fgeom->DetHalfHeight() : fgeom->DetHalfWidth();
    const int n = static_cast<int>(plane->Ncells());
    long c = (n > 1 && H > 0) ? static_cast<long>(std::trunc(std::trunc(v + H) / (2 * H / (n - 1)))) : 0;
    c = std::clamp<long>(c, 0, n - 1);
    CellBox b = BoxOf(plane->Cell(static_cast<int>(c)), view);
    if (b.v - b.dv > v) {
      while (c > 0) {
        b = BoxOf(plane->Cell(static_cast<int>(--c)), view);
        if (b.v - b.dv < v) break;
      }
    }
    else if (b.v + b.dv < v) {
      while (c < n - 1) {
        b = BoxOf(plane->Cell(static_cast<int>(++c)), view);
        if (b.v + b.dv > v) break;
      }
    }
    if (traj.Z() > b.z - b.dz) return p;
  }
  return minplane;
}

int KalmanGeoHelper::MatchTrajectoryToPlaneInView(TVector3 traj, geo::View_t view, int minplane, int maxplane) const
{
  if (fgeom->Plane(static_cast<unsigned>(minplane))->View() != view)
    throw cet::exception("KalmanGeoHelper") << "Assertion failed: fgeom->Plane(minplane)->View() == view (plane "
                                            << minplane << ")\n";
  if (fgeom->Plane(static_cast<unsigned>(maxplane))->View() != view)
    throw cet::exception("KalmanGeoHelper") << "Assertion failed: fgeom->Plane(maxplane)->View() == view (plane "
                                            << maxplane << ")\n";
  const int p = MatchTrajectoryToPlane(traj, minplane, maxplane);
  if (fgeom->Plane(static_cast<unsigned>(p))->View() == view) return p;
  const unsigned none = geo::kPLANE_NOT_FOUND;
  const unsigned lo = fgeom->NextPlaneOtherView(static_cast<unsigned>(p), -1);
  const unsigned hi = fgeom->NextPlaneOtherView(static_cast<unsigned>(p), +1);
  if (lo == none) return hi == none ? minplane : static_cast<int>(hi);
  if (hi == none) return static_cast<int>(lo) >= minplane ? static_cast<int>(lo) : minplane;
  const CellBox blo = BoxOf(fgeom->Plane(lo)->Cell(0), view);
  const CellBox bhi = BoxOf(fgeom->Plane(hi)->Cell(0), view);
  return std::fabs(blo.z + blo.dz - traj.Z()) <= std::fabs(bhi.z - bhi.dz - traj.Z()) ? static_cast<int>(lo)
                                                                                       : static_cast<int>(hi);
}

}  // namespace trk
