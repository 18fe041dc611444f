#include "GeometryObjects/Geo.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "GeometryObjects/GeometryBase.h"
#include "Utilities/func/MathUtil.h"
#include "cetlib_except/exception.h"

namespace geo {

std::map<double, double> gPathTable;

void ProjectToBoxEdge(const double* xyz, const double* dxyz, double xlo, double xhi, double ylo, double yhi,
                      double zlo, double zhi, double* xyzout)
{
  if (xyz[0] < xlo || xyz[0] > xhi || xyz[1] < ylo || xyz[1] > yhi || xyz[2] < zlo || xyz[2] > zhi)
    throw cet::exception("Geo") << "provided point is outside of the specified box";

  const double lo[3] = {xlo, ylo, zlo}, hi[3] = {xhi, yhi, zhi};
  double step = 9.9e100;
  for (int a = 0; a < 3; ++a) {
    double s = 9.9e100;
    if (dxyz[a] > 0)
      s = (hi[a] - xyz[a]) / dxyz[a];
    else if (dxyz[a] < 0)
      s = (lo[a] - xyz[a]) / dxyz[a];
    step = std::min(step, s);
  }
  for (int a = 0; a < 3; ++a) xyzout[a] = xyz[a] + step * dxyz[a];
}

int WhichWallofBox(const double* xyz, double xlo, double xhi, double ylo, double yhi, double zlo, double zhi)
{
  auto near = [](double c, double wall) { return wall - 0.01 <= c && c <= wall + 0.01; };
  int wall = 0;
  if (near(xyz[0], xlo)) wall = 1;
  if (near(xyz[0], xhi)) wall = 2;
  if (near(xyz[1], ylo)) wall = 3;
  if (near(xyz[1], yhi)) wall = 4;
  if (near(xyz[2], zlo)) wall = 5;
  if (near(xyz[2], zhi)) wall = 6;
  return wall;
}

void ProjectToBoxEdgeFromOutside(const double* xyz, const double* dxyz, int axis, double edge, double* xyzout)
{
  const double momTot = util::pythag(dxyz[0], dxyz[1], dxyz[2]);
  if (momTot < 1e-9) {
    std::cerr << "no direction information supplied, do nothing" << std::endl;
    return;
  }
  const double c = dxyz[axis] / momTot;
  if (!(std::abs(c) > 0)) return;
  const double L = (edge - xyz[axis]) / c;
  for (int i = 0; i < 3; ++i) xyzout[i] = xyz[i] + dxyz[i] * L / momTot;
}

bool IntersectsBox(const double* xyz, const double* dxyz, double xlo, double xhi, double ylo, double yhi,
                   double zlo, double zhi)
{
  // Faces in the order y hi, y lo, x hi, x lo, z hi, z lo; a face counts when the line crosses it
  // strictly inside its rectangle.
  struct Face {
    int axis;
    double edge;
  };
  const Face faces[6] = {{1, yhi}, {1, ylo}, {0, xhi}, {0, xlo}, {2, zhi}, {2, zlo}};
  const double lo[3] = {xlo, ylo, zlo}, hi[3] = {xhi, yhi, zhi};
  for (const Face& f : faces) {
    const double unset = 1.7976931348623157e308;
    double p[3] = {unset, unset, unset};
    ProjectToBoxEdgeFromOutside(xyz, dxyz, f.axis, f.edge, p);
    if (p[0] == unset) continue;  // parallel to the face, or no direction
    bool inside = true;
    for (int a = 0; a < 3; ++a)
      if (a != f.axis && !(lo[a] < p[a] && p[a] < hi[a])) inside = false;
    if (inside) return true;
  }
  return false;
}

bool LineIntersection(double x0, double y0, double x1, double y1, double X0, double Y0, double X1, double Y1,
                      double& x, double& y)
{
  const double dx = x1 - x0, dy = y1 - y0, dX = X1 - X0, dY = Y1 - Y0;
  const double denom = dX * dy - dY * dx;
  if (denom == 0) {
    x = x1;
    y = y1;
    return false;
  }
  const double s = ((x0 - X0) * dY - (y0 - Y0) * dX) / denom;
  const double T = ((x0 - X0) * dy - (y0 - Y0) * dx) / denom;
  x = X0 + T * dX;
  y = Y0 + T * dY;
  return 0 <= s && s <= 1 && 0 <= T && T <= 1;
}

double ClosestApproach(TVector3 point, TVector3 intercept, TVector3 slopes, TVector3& closest)
{
  const double d = slopes.Dot(point - intercept);
  const double n = slopes.Mag2();
  closest = n > 0 ? intercept + slopes * (d / n) : intercept;
  return (point - closest).Mag();
}

double ClosestApproach(const double* point, const double* intercept, const double* slopes, double* closest)
{
  TVector3 c;
  const double d = ClosestApproach(TVector3(point[0], point[1], point[2]),
                                   TVector3(intercept[0], intercept[1], intercept[2]),
                                   TVector3(slopes[0], slopes[1], slopes[2]), c);
  closest[0] = c.X();
  closest[1] = c.Y();
  closest[2] = c.Z();
  return d;
}

namespace {
TVector3 UnitOrZero(const TVector3& v)
{
  const double m = v.Mag();
  return m > 0 ? v * (1.0 / m) : TVector3(0, 0, 0);
}
}  // namespace

double ClosestApproach(const TVector3& P0, const TVector3& P1, const TVector3& Q0, const TVector3& Q1, double* s,
                       double* t, TVector3* PC, TVector3* QC)
{
  const TVector3 w0 = P0 - Q0;
  const TVector3 u = UnitOrZero(P1 - P0);
  const TVector3 v = UnitOrZero(Q1 - Q0);
  const double b = u.Dot(v), d = u.Dot(w0), e = v.Dot(w0);
  const double den = 1 - b * b;
  double sc, tc;
  if (den != 0) {
    sc = (b * e - d) / den;
    tc = (e - b * d) / den;
  }
  else {
    sc = 0;
    tc = d / b;
  }
  if (s) *s = sc;
  if (t) *t = tc;
  const TVector3 pc = P0 + u * sc, qc = Q0 + v * tc;
  if (PC) *PC = pc;
  if (QC) *QC = qc;
  return (pc - qc).Mag2();
}

double DsqrToLine(double x0, double y0, double x1, double y1, double x2, double y2)
{
  if (x1 == x2 && y1 == y2) return util::sqr(x0 - x1) + util::sqr(y0 - y1);
  return util::sqr((x2 - x1) * (y1 - y0) - (x1 - x0) * (y2 - y1)) / (util::sqr(x2 - x1) + util::sqr(y2 - y1));
}

namespace {
void CheckFitSizes(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w)
{
  if (x.size() != y.size() || x.size() != w.size() || x.size() < 2)
    throw cet::exception("Geo") << "Input vectors to LinFit are not the "
                                << "correct length. x size: " << x.size() << " y size: " << y.size()
                                << " w size: " << w.size();
}
}  // namespace

double LinFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w, double* x1,
              double* y1, double* x2, double* y2)
{
  CheckFitSizes(x, y, w);
  double xlo = x[0], xhi = x[0], ylo = y[0], yhi = y[0];
  for (std::size_t i = 0; i < x.size(); ++i) {
    xlo = std::min(xlo, x[i]);
    xhi = std::max(xhi, x[i]);
    ylo = std::min(ylo, y[i]);
    yhi = std::max(yhi, y[i]);
  }
  if (yhi - ylo == 0 && xhi - xlo == 0) {
    std::cerr << __FILE__ << ":" << __LINE__ << " All points identical in line fit!" << std::endl;
    *x1 = xlo;
    *y1 = ylo;
    *x2 = xhi;
    *y2 = yhi;
    return 0;
  }
  if (yhi - ylo > xhi - xlo) return LinFit(y, x, w, y1, x1, y2, x2);

  double m, b;
  const double chi2 = util::LinFit(x, y, w, m, b);
  *x1 = xlo;
  *x2 = xhi;
  *y1 = m * xlo + b;
  *y2 = m * xhi + b;
  return chi2;
}

double LinFitMinDperp(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                      double* x1, double* y1, double* x2, double* y2)
{
  CheckFitSizes(x, y, w);
  const double big = 1.7976931348623157e308;
  double xlo = big, ylo = big, xhi = -big, yhi = -big;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (w[i] == 0) continue;
    xlo = std::min(xlo, x[i]);
    xhi = std::max(xhi, x[i]);
    ylo = std::min(ylo, y[i]);
    yhi = std::max(yhi, y[i]);
  }
  if (std::abs(yhi - ylo) < 0.1 || std::abs(xlo - xhi) < 0.001) {
    *x1 = xlo;
    *y1 = ylo;
    *x2 = xhi;
    *y2 = yhi;
    return 0;
  }

  double S = 0, Sx = 0, Sy = 0, Sxy = 0, Syy = 0, Sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    S += w[i];
    Sx += w[i] * x[i];
    Sy += w[i] * y[i];
    Sxy += w[i] * x[i] * y[i];
    Syy += w[i] * y[i] * y[i];
    Sxx += w[i] * x[i] * x[i];
  }
  if (S == 0) throw cet::exception("Geo") << "sum of weights is 0 in LinFitMinDperp";

  const double A = S * Syy - Sy * Sy - S * Sxx + Sx * Sx;
  double D = S * Sxy - Sx * Sy;
  const double Q = A * A + 4 * D * D;
  const double C = Q > 0 ? std::sqrt(Q) : 0;
  if (D == 0) D = 1e-9;
  const double M = (A + C) / (2 * D);
  const double B = (Sy - M * Sx) / S;

  *x1 = xlo;
  *y1 = M * xlo + B;
  *x2 = xhi;
  *y2 = M * xhi + B;
  double chi2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) chi2 += w[i] * DsqrToLine(x[i], y[i], *x1, *y1, *x2, *y2);

  double lx1, ly1, lx2, ly2;
  const double lchi2 = LinFit(x, y, w, &lx1, &ly1, &lx2, &ly2);
  if (lchi2 < chi2) {
    *x1 = lx1;
    *y1 = ly1;
    *x2 = lx2;
    *y2 = ly2;
    return lchi2;
  }
  return chi2;
}

double DistToEdge(double* point, double detHalfWidth, double detHalfHeight, double detLength)
{
  return std::min({std::abs(detHalfWidth - std::abs(point[0])), std::abs(detHalfHeight - std::abs(point[1])),
                   std::abs(point[2]), std::abs(detLength - point[2])});
}

bool ClampRayToDetectorVolume(TVector3* p0, TVector3* p1, const GeometryBase* geom)
{
  const double Lx = geom->DetHalfWidth(), Ly = geom->DetHalfHeight(), Lz = geom->DetLength() / 2;
  TVector3* pts[2] = {p0, p1};
  for (int k = 0; k < 2; ++k) {
    TVector3& p = *pts[k];
    const TVector3 dp = UnitOrZero(*pts[1 - k] - p);
    const double distx = dp.X() != 0 ? (std::abs(p.X()) - Lx) / std::abs(dp.X()) : 0;
    const double disty = dp.Y() != 0 ? (std::abs(p.Y()) - Ly) / std::abs(dp.Y()) : 0;
    const double distz = dp.Z() != 0 ? (std::abs(p.Z() - Lz) - Lz) / std::abs(dp.Z()) : 0;
    const double dist = std::max({distx, disty, distz});
    if (dist > 0) p += dp * dist;
    if (std::abs(p.X()) > Lx + 0.1 || std::abs(p.Y()) > Ly + 0.1 || p.Z() < -0.1 || p.Z() > 2 * Lz + 0.1)
      return false;
  }
  return true;
}

void InitializePathTable()
{
  if (!gPathTable.empty()) throw cet::exception("Geo") << "trying to non-empty initialize path table.";

  const double Lx = 5.94, Ly = 3.84;
  const double umax = std::sqrt(Lx * Lx + Ly * Ly) / 2;
  for (double dx = -0.01; dx < 1.02; dx += 0.02) {
    const double dy = std::sqrt(std::max(1 - dx * dx, 0.0));
    double total = 0;
    int samples = 0;
    for (double u = 0; u < umax; u += 0.005) {
      // The line at distance u from the centre of the section, along (dx, dy).
      const double x0 = -dy * u, y0 = dx * u;
      double t[4];
      int n = 0;
      double tt = (Lx / 2 - x0) / dx;
      if (-Ly / 2 < y0 + tt * dy && y0 + tt * dy < Ly / 2) t[n++] = tt;
      tt = (Ly / 2 - y0) / dy;
      if (-Lx / 2 < x0 + tt * dx && x0 + tt * dx < Lx / 2) t[n++] = tt;
      tt = (-Lx / 2 - x0) / dx;
      if (-Ly / 2 < y0 + tt * dy && y0 + tt * dy < Ly / 2) t[n++] = tt;
      tt = (-Ly / 2 - y0) / dy;
      if (-Lx / 2 < x0 + tt * dx && x0 + tt * dx < Lx / 2) t[n++] = tt;
      if (n != 0 && n != 2)
        throw cet::exception("Geo") << "ray enters the cell but does not exit, that is a problem";
      if (n == 2) {
        total += std::abs(t[1] - t[0]);
        ++samples;
      }
    }
    gPathTable[dx] = total / samples;
  }
}

double GetAvgPath2D(double dx)
{
  if (gPathTable.empty()) InitializePathTable();
  dx = std::abs(dx);
  const auto it = gPathTable.lower_bound(dx);
  if (it == gPathTable.end() || it == gPathTable.begin())
    throw cet::exception("Geo") << "cannot find the point after dx: " << dx;
  const auto prev = std::prev(it);
  const double k0 = prev->first, f0 = prev->second, k1 = it->first, f1 = it->second;
  return ((k1 - dx) * f0 + (dx - k0) * f1) / (k1 - k0);
}

double AverageCellPathLength(geo::View_t view, double dx, double dy, double dz)
{
  if (std::abs(std::sqrt(dx * dx + dy * dy + dz * dz) - 1) > 1e-4)
    throw cet::exception("Geo") << "provided values are not a unit vector - "
                                << "(dx, dy, dz) = (" << dx << " ," << dy << " ," << dz << ")";
  double c;
  if (view == kX) {
    c = dy;
    if (std::abs(dy) > 0.99) return 393;
  }
  else {
    c = dx;
    if (std::abs(dx) > 0.99) return 262;
  }
  const double s = std::sqrt(1 - c * c);
  return GetAvgPath2D(dz / s) / s;
}

}  // namespace geo
