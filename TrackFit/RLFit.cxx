#include "TrackFit/RLFit.h"

#include <cmath>
#include <utility>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"

namespace trk {

RLFit::RLFit(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, uint32_t first, uint32_t last)
{
  Init(digits, first, last, *art::ServiceHandle<geo::Geometry>(), true);
}

RLFit::RLFit(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, uint32_t first, uint32_t last,
             const geo::GeometryBase& geom)
{
  Init(digits, first, last, geom, false);
}

void RLFit::Init(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, uint32_t first, uint32_t last,
                 const geo::GeometryBase& geom, bool useChannelMap)
{
  if (!(first <= last && last < digits.size()))
    throw cet::exception("RLFit") << "digit range first " << first << ", last " << last << " is not within the "
                                  << digits.size() << " digits of the list (needs first <= last < size)\n";
  fR = {0, 36, 36, 36, 36, 36, 36, 36};
  fT = {0, 1000, 500, 250, 100, 50, 25, 10};
  fBoxXlo = -geom.DetHalfWidth(), fBoxXhi = geom.DetHalfWidth();
  fBoxYlo = -geom.DetHalfHeight(), fBoxYhi = geom.DetHalfHeight();
  fBoxZlo = 0, fBoxZhi = geom.DetLength();

  const cmap::CMap* cmap = useChannelMap ? &*art::ServiceHandle<cmap::CMap>() : nullptr;
  for (uint32_t i = first; i <= last; ++i) {
    const rawdata::RawDigit* d = digits[i].get();
    const unsigned int plane = cmap ? cmap->GetPlane(d) : daqchannelmap::DAQChannelMap::getPlane(d->Channel());
    const unsigned int cell = cmap ? cmap->GetCell(d) : daqchannelmap::DAQChannelMap::getCell(d->Channel());
    const geo::PlaneGeo* p = geom.Plane(plane);
    const geo::CellGeo* c = p->Cell(static_cast<int>(cell));
    if (!c)
      throw cet::exception("RLFit") << "digit " << i << ": cell " << cell << " is not a cell of plane " << plane << "\n";
    double xyz[3];
    c->GetCenter(xyz);
    if (p->View() == geo::kX) {
      fXhit.push_back(d), fXx.push_back(xyz[0]), fZx.push_back(xyz[2]), fWx.push_back(0);
    }
    else {
      fYhit.push_back(d), fYy.push_back(xyz[1]), fZy.push_back(xyz[2]), fWy.push_back(0);
    }
  }
  SeedWeights(fXx, fZx, fYy, fZy, fWx);
  SeedWeights(fYy, fZy, fXx, fZx, fWy);
}

void RLFit::SeedWeights(const std::vector<double>& x, const std::vector<double>& zx, const std::vector<double>& /*y*/,
                        const std::vector<double>& zy, std::vector<double>& w) const
{
  // Neighbours within 30 cm, compared squared: this pair loop is the fit's cost on busy windows.
  constexpr double kNear2 = 30.0 * 30.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    w[i] = 1e-9;
    for (std::size_t j = 0; j < x.size(); ++j) {
      const double dz = zx[i] - zx[j], dx = x[i] - x[j];
      if (j != i && dz * dz + dx * dx < kNear2) w[i] += 1;
    }
    for (std::size_t j = 0; j < zy.size(); ++j)
      if (std::fabs(zy[j] - zx[i]) < 30) w[i] += 0.1;
  }
}

void RLFit::SetRTSchedule(const std::vector<double>& r, const std::vector<double>& t)
{
  ONYX_ASSERT(r.size() == t.size());
  fR.resize(r.size());
  fT.resize(t.size());
  for (std::size_t i = 0; i < r.size(); ++i) fR[i] = r[i];
  for (std::size_t i = 0; i < t.size(); ++i) fT[i] = t[i];
}

namespace {
/// Slope and intercept of v = m z + b through two points (a non-positive z extent is 1e-9).
void Line(double z1, double v1, double z2, double v2, double& m, double& b)
{
  double dz = z2 - z1;
  if (!(dz > 0)) dz = 1e-9;
  m = (v2 - v1) / dz;
  b = (z2 * v1 - z1 * v2) / dz;
}

/// One view's weights for step i against its previous line, with the box penalty from the
/// other view's line (o = om z + ob, limits olo, ohi).
void Anneal(const std::vector<double>& v, const std::vector<double>& z, std::vector<double>& w, double r, double t,
            double z1, double v1, double z2, double v2, double om, double ob, double olo, double ohi)
{
  for (std::size_t j = 0; j < w.size(); ++j) {
    const double d = geo::DsqrToLine(z[j], v[j], z1, v1, z2, v2);
    double wj = (1 + std::exp(-r / t)) / (1 + std::exp((d - r) / t));
    const double o = om * z[j] + ob;
    if (o < olo) wj *= std::exp(-(olo - o) / t);
    if (o > ohi) wj *= std::exp(-(o - ohi) / t);
    w[j] = std::max(wj, 1e-6);
  }
}
}  // namespace

void RLFit::Fit()
{
  double zx1 = 0, xx1 = 0, zx2 = 0, xx2 = 0, zy1 = 0, yy1 = 0, zy2 = 0, yy2 = 0;
  for (std::size_t i = 0; i < fR.size(); ++i) {
    if (i > 0) {
      Anneal(fXx, fZx, fWx, fR[i], fT[i], zx1, xx1, zx2, xx2, fMzy, fBzy, fBoxYlo, fBoxYhi);
      Anneal(fYy, fZy, fWy, fR[i], fT[i], zy1, yy1, zy2, yy2, fMzx, fBzx, fBoxXlo, fBoxXhi);
    }
    geo::LinFitMinDperp(fZx, fXx, fWx, &zx1, &xx1, &zx2, &xx2);
    geo::LinFitMinDperp(fZy, fYy, fWy, &zy1, &yy1, &zy2, &yy2);
    Line(zx1, xx1, zx2, xx2, fMzx, fBzx);
    Line(zy1, yy1, zy2, yy2, fMzy, fBzy);
  }
  fChi2 = 0, fDOF = 0;
  for (std::size_t j = 0; j < fWx.size(); ++j)
    fChi2 += fWx[j] * geo::DsqrToLine(fZx[j], fXx[j], zx1, xx1, zx2, xx2), fDOF += fWx[j];
  for (std::size_t j = 0; j < fWy.size(); ++j)
    fChi2 += fWy[j] * geo::DsqrToLine(fZy[j], fYy[j], zy1, yy1, zy2, yy2), fDOF += fWy[j];
  if (zx1 > zx2) std::swap(zx1, zx2), std::swap(xx1, xx2);
  if (zy1 > zy2) std::swap(zy1, zy2), std::swap(yy1, yy2);
  Line(zx1, xx1, zx2, xx2, fMzx, fBzx);
  Line(zy1, yy1, zy2, yy2, fMzy, fBzy);

  fZ1 = fZx.empty() ? 0 : fZx[0];
  fZ2 = fZ1 + 0.01;
  for (std::size_t j = 0; j < fWx.size(); ++j)
    if (fWx[j] > 0.001) fZ1 = std::min(fZ1, fZx[j]), fZ2 = std::max(fZ2, fZx[j]);
  for (std::size_t j = 0; j < fWy.size(); ++j)
    if (fWy[j] > 0.001) fZ1 = std::min(fZ1, fZy[j]), fZ2 = std::max(fZ2, fZy[j]);
  fX1 = fMzx * fZ1 + fBzx, fX2 = fMzx * fZ2 + fBzx;
  fY1 = fMzy * fZ1 + fBzy, fY2 = fMzy * fZ2 + fBzy;
}

void RLFit::UpdateSlopes()
{
  const double dz = fZ2 - fZ1;
  fMzx = (fX2 - fX1) / dz, fBzx = (fZ2 * fX1 - fZ1 * fX2) / dz;
  fMzy = (fY2 - fY1) / dz, fBzy = (fZ2 * fY1 - fZ1 * fY2) / dz;
}

void RLFit::AssumeNorthGoing()
{
  if (fZ1 > fZ2) {
    std::swap(fX1, fX2), std::swap(fY1, fY2), std::swap(fZ1, fZ2);
    UpdateSlopes();
  }
}

void RLFit::AssumeDownGoing()
{
  if (fY2 > fY1) {
    std::swap(fX1, fX2), std::swap(fY1, fY2), std::swap(fZ1, fZ2);
    UpdateSlopes();
  }
}

double RLFit::CosThetaBeam()
{
  AssumeNorthGoing();
  const double dx = fX2 - fX1, dy = fY2 - fY1, dz = fZ2 - fZ1;
  return dz / std::sqrt(dx * dx + dy * dy + dz * dz);
}
double RLFit::PhiBeam()
{
  AssumeNorthGoing();
  return std::atan2(fY2 - fY1, fX2 - fX1);
}
double RLFit::CosThetaCosmic()
{
  AssumeDownGoing();
  const double dx = fX2 - fX1, dy = fY2 - fY1, dz = fZ2 - fZ1;
  return -dy / std::sqrt(dx * dx + dy * dy + dz * dz);
}
double RLFit::PhiCosmic()
{
  AssumeDownGoing();
  return std::atan2(-(fX2 - fX1), -(fZ2 - fZ1));
}

}  // namespace trk
