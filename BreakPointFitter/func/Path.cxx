#include "BreakPointFitter/func/Path.h"

#include <algorithm>
#include <cmath>

#include "BreakPointFitter/func/BPException.h"
#include "GeometryObjects/GeometryBase.h"

namespace bpfit {

Path::Path(const geo::GeometryBase &geom, unsigned int n)
    : fXYZ(n, TVector3(0, 0, 0)), fGeom(geom) {}

Path::Path(const geo::GeometryBase &geom, const TVector3 &p0,
           const TVector3 &p1, double s0)
    : fXYZ{p0, p1}, fGeom(geom), fS0(s0) {}

void Path::SetPoint(unsigned int i, const TVector3 &xyz) {
  if (i >= fXYZ.size())
    BP_THROW(BPException::kINDEX, i);
  fXYZ[i] = xyz;
  fStale = true;
}

double Path::Length() const {
  double l = 0;
  for (std::size_t i = 1; i < fXYZ.size(); ++i)
    l += (fXYZ[i] - fXYZ[i - 1]).Mag();
  return l;
}

const MaterialProfile &Path::Profile() const {
  if (!fStale)
    return fProfile;
  fProfile = MaterialProfile();
  fLength = Length();
  for (std::size_t i = 1; i < fXYZ.size(); ++i) {
    if ((fXYZ[i] - fXYZ[i - 1]).Mag() <= 0)
      continue;
    std::vector<double> ds;
    std::vector<const TGeoMaterial *> m;
    fGeom.MaterialsBetweenPoints(fXYZ[i - 1], fXYZ[i], ds, m);
    for (std::size_t k = 0; k < ds.size(); ++k)
      fProfile.Add(ds[k], Medium::Of(m[k]));
  }
  fStale = false;
  return fProfile;
}

double Path::Local(double s) const {
  if (!std::isfinite(s))
    BP_THROW(BPException::kNAN, s);
  const MaterialProfile &profile = Profile();
  const double l = fLength;
  const double local = s - fS0;
  const double slack = 1e-9 * (1 + l);
  if (local < -slack || local > l + slack)
    BP_THROW(BPException::kINDEX, s);
  // The navigator's summed steps can differ from the geometric length by
  // rounding.
  const double walked = profile.Length();
  return l > 0 ? std::clamp(local, 0.0, l) * walked / l : 0;
}

double Path::X0(double s) const {
  const double local = Local(s);
  return Profile().X0(local);
}

void Path::Params(double mass, double s, double *T, double *p, double *beta,
                  double *gamma) const {
  const double local = Local(s);
  const double t = Profile().KineticEnergy(local, mass);
  const double mom = std::sqrt(t * t + 2 * t * mass);
  if (T)
    *T = t;
  if (p)
    *p = mom;
  if (beta)
    *beta = mom / (t + mass);
  if (gamma)
    *gamma = (t + mass) / mass;
}

void Path::MuonParams(double s, double *T, double *p, double *beta,
                      double *gamma) const {
  Params(MassOfPdg(13), s, T, p, beta, gamma);
}

void Path::PionParams(double s, double *T, double *p, double *beta,
                      double *gamma) const {
  Params(MassOfPdg(211), s, T, p, beta, gamma);
}

void Path::ProtonParams(double s, double *T, double *p, double *beta,
                        double *gamma) const {
  Params(MassOfPdg(2212), s, T, p, beta, gamma);
}

} // namespace bpfit
