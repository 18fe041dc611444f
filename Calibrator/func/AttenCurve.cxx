#include "Calibrator/func/AttenCurve.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "GeometryObjects/CellGeo.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "Utilities/func/Assert.h"

namespace calib {

AttenCurve* AttenCurve::Uninitialized(int det, geo::OfflineChan chan)
{
  auto* c = new AttenCurve;
  c->det = det;
  c->chan = chan;
  c->center_offset = 0;
  c->initialized = false;
  return c;
}

float AttenCurve::MeanPEPerCmAt(double w) const
{
  ONYX_ASSERT(initialized);
  if (!IsCalibrated()) return -1;

  const double A = coeff_exp, lambda = atten_length, L = cell_length, B = background;
  const double expo = A * (std::exp(w / lambda) + std::exp(-(1.5 * L + w) / lambda)) + B;

  double rolloff = 1;
  if (w < -edge_low) rolloff -= coeff_low * std::pow(edge_low + w, 4);
  if (w > edge_high) rolloff -= coeff_high * std::pow(w - edge_high, 4);

  double interp = 1;
  if (interp_pts.size() >= 2) {
    const float wf = static_cast<float>(w);
    auto it = std::lower_bound(interp_pts.begin(), interp_pts.end(), wf,
                               [](const Pt& p, float pos) { return p.w < pos; });
    if (it == interp_pts.end()) --it;
    if (it == interp_pts.begin()) ++it;
    const Pt& p1 = *it;
    const Pt& p0 = *(it - 1);
    interp = ((w - p0.w) * p1.factor + (p1.w - w) * p0.factor) / (double(p1.w) - p0.w);
  }
  return static_cast<float>(expo * rolloff * interp);
}

void AttenCurve::WriteToCSVs(FILE* constants, FILE* points, bool /*mc*/) const
{
  ONYX_ASSERT(initialized);
  const int vldChan = chan.ToDBValidityChan();
  std::fprintf(constants, "%g,%g,%g,%g,%g,%g,%g,%g,%d,%d\n", coeff_exp, atten_length, background, edge_low, edge_high,
               coeff_low, coeff_high, chisq, vldChan, 1);
  for (std::size_t n = 0; n < interp_pts.size(); ++n)
    std::fprintf(points, "%g,%g,%d,%d\n", interp_pts[n].w, interp_pts[n].factor, int(n) + vldChan * 1000, 1);
}

std::ostream& operator<<(std::ostream& os, const AttenCurve& c)
{
  os << "Attenuation fit results for " << onyxdaq::cnv::DetInfo::GetName(c.det) << ", " << c.chan << ": ";
  if (c.initialized) {
    os << c.atten_length << "cm " << c.coeff_exp << " amplitude on " << c.background
       << " background. Rolloffs start at -" << c.edge_low << "cm and +" << c.edge_high << "cm with size "
       << c.coeff_low << " and " << c.coeff_high << " fit quality " << c.chisq << '\n'
       << "Interpolation points are: [ ";
    for (const AttenCurve::Pt& p : c.interp_pts) os << "(" << p.w << ", " << p.factor << ") ";
    os << "]";
  }
  else {
    os << " Uninitialized.";
  }
  return os << '\n';
}

double CurveW(const geo::CellGeo& cell, double w)
{
  // The cell's long axis in the world picks the detector coordinate that w replaces; the local
  // z of that point is the position along the cell, signed towards the readout.
  const double zAxis[3] = {0, 0, 1};
  double dir[3];
  cell.LocalToWorldVect(zAxis, dir);
  double world[3];
  cell.GetCenter(world);
  world[std::fabs(dir[0]) >= std::fabs(dir[1]) ? 0 : 1] = w;
  double local[3];
  cell.WorldToLocal(world, local);
  return local[2];
}

double CurveW(const geo::CellGeo& cell, const AttenCurve& curve, double w)
{
  return CurveW(cell, w) + (0.5 * curve.cell_length - cell.HalfL());
}

}  // namespace calib
