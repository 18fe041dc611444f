#include "CalibrationDataProducts/TCTrack.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "Utilities/func/Assert.h"
#include "Utilities/func/MathUtil.h"

namespace caldp {

void TCTrack::Add(const art::Ptr<caldp::PCHit>& pchit)
{
  ONYX_ASSERT(pchit->View() != geo::kXorY);
  (pchit->View() == geo::kX ? fXPCHits : fYPCHits).push_back(pchit);
}

void TCTrack::Add(const std::vector<art::Ptr<caldp::PCHit> >& pchits)
{
  for (const auto& p : pchits) Add(p);
}

unsigned TCTrack::NPCHit(geo::View_t view) const
{
  switch (view) {
  case geo::kX: return NXPCHit();
  case geo::kY: return NYPCHit();
  case geo::kXorY: return NPCHit();
  }
  ONYX_ASSERT(0 && "Unknown view");
  return 0;
}

art::Ptr<caldp::PCHit> TCTrack::XPCHit(unsigned xIdx) const
{
  ONYX_ASSERT(xIdx < fXPCHits.size());
  return fXPCHits[xIdx];
}

art::Ptr<caldp::PCHit> TCTrack::YPCHit(unsigned yIdx) const
{
  ONYX_ASSERT(yIdx < fYPCHits.size());
  return fYPCHits[yIdx];
}

art::Ptr<caldp::PCHit> TCTrack::PCHit(unsigned globalIdx) const
{
  return globalIdx < NXPCHit() ? XPCHit(globalIdx) : YPCHit(globalIdx - NXPCHit());
}

art::Ptr<caldp::PCHit> TCTrack::PCHit(geo::View_t view, unsigned idx) const
{
  switch (view) {
  case geo::kX: return XPCHit(idx);
  case geo::kY: return YPCHit(idx);
  case geo::kXorY: return PCHit(idx);
  }
  ONYX_ASSERT(0 && "Unknown view");
  return {};
}

std::vector<art::Ptr<caldp::PCHit> > TCTrack::AllPCHits() const
{
  std::vector<art::Ptr<caldp::PCHit> > all(fXPCHits);
  all.insert(all.end(), fYPCHits.begin(), fYPCHits.end());
  return all;
}

void TCTrack::RemovePCHit(art::Ptr<caldp::PCHit> pchit)
{
  auto& list = pchit->View() == geo::kX ? fXPCHits : fYPCHits;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->id() == pchit.id() && it->key() == pchit.key()) {
      list.erase(it);
      return;
    }
  }
}

void TCTrack::RemovePCHit(unsigned globalIdx)
{
  ONYX_ASSERT(globalIdx < NPCHit());
  if (globalIdx < NXPCHit())
    fXPCHits.erase(fXPCHits.begin() + globalIdx);
  else
    fYPCHits.erase(fYPCHits.begin() + (globalIdx - NXPCHit()));
}

namespace {

// Visits the hits of one view (kXorY: all) in global order.
template <typename F>
void ForView(const TCTrack& t, geo::View_t view, F f)
{
  if (view != geo::kY)
    for (const auto& p : t.XPCHits()) f(*p);
  if (view != geo::kX)
    for (const auto& p : t.YPCHits()) f(*p);
}

}  // namespace

int TCTrack::MinPlane(geo::View_t view) const
{
  int v = INT_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::min(v, h.Plane()); });
  return v;
}

int TCTrack::MaxPlane(geo::View_t view) const
{
  int v = -INT_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::max(v, h.Plane()); });
  return v;
}

int TCTrack::MinCell(geo::View_t view) const
{
  int v = INT_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::min(v, h.Cell()); });
  return v;
}

int TCTrack::MaxCell(geo::View_t view) const
{
  int v = -INT_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::max(v, h.Cell()); });
  return v;
}

double TCTrack::MinTNS(geo::View_t view) const
{
  double v = DBL_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::min(v, double(h.TNS())); });
  return v;
}

double TCTrack::MaxTNS(geo::View_t view) const
{
  double v = -DBL_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::max(v, double(h.TNS())); });
  return v;
}

double TCTrack::MinPath(geo::View_t view) const
{
  double v = DBL_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::min(v, double(h.FlightLen())); });
  return v;
}

double TCTrack::MaxPath(geo::View_t view) const
{
  double v = -DBL_MAX;
  ForView(*this, view, [&](const caldp::PCHit& h) { v = std::max(v, double(h.FlightLen())); });
  return v;
}

double TCTrack::TNSUncertainty(float pe, bool goodTime, onyxdaq::cnv::DetId detectorID) const
{
  if (detectorID != onyxdaq::cnv::kFARDET && detectorID != onyxdaq::cnv::kNEARDET) return 144;
  const double p = pe;
  if (goodTime) return 6884.58 / (std::pow(p, 1.378) + 49.1465) + 2.74427;
  return 13845.1 / (std::pow(p, 1.34488) + 87.998) + 137.989;
}

double TCTrack::ReadoutDistCorrection(float x, onyxdaq::cnv::DetId detectorID) const
{
  if (detectorID != onyxdaq::cnv::kFARDET) return 0;
  static constexpr double kCoef[9] = {-3.81279e-23, 2.37032e-19, -6.2088e-16, 8.9566e-13, -7.66614e-10,
                                      3.98478e-07,  -1.29139e-04, 0.0185403,  -9.63368};
  const double d = x;
  double v = 0;
  for (double c : kCoef) v = v * d + c;
  return v;
}

double TCTrack::CalcFiberVelocity(float d, onyxdaq::cnv::DetId detectorID) const
{
  if (detectorID != onyxdaq::cnv::kFARDET) return 15.7446;
  return 15.7446 / (25.745097582 / double(d) + 1);
}

double TCTrack::FiberTravelTime(float d, onyxdaq::cnv::DetId detectorID) const
{
  const double v = CalcFiberVelocity(d, detectorID);
  if (v != 0) return double(d) / v;
  return detectorID == onyxdaq::cnv::kFARDET ? 25.745097582 / 15.7446 : 0;
}

double TCTrack::CalculateFiberVelocity(double timeResid, std::vector<double>* resids, double* icept, double* chisqr,
                                       onyxdaq::cnv::DetId detectorID, bool removeHits, bool overwrite)
{
  std::vector<double> t, x, sigma, w;
  const unsigned n = NPCHit();
  t.reserve(n);
  x.reserve(n);
  sigma.reserve(n);
  w.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    const caldp::PCHit& h = *PCHit(i);
    t.push_back(h.TNS() + ReadoutDistCorrection(h.ReadDist(), detectorID) - h.FlightLen() / sCmPerNsec);
    x.push_back(h.ReadDist());
    sigma.push_back(TNSUncertainty(h.PE(), h.GoodTime(), detectorID));
    w.push_back(1 / (sigma.back() * sigma.back()));
  }

  // Points at one readout distance fix no slope: the fit would give 0 and the velocity 1/0.
  auto degenerate = [&] {
    for (double xi : x)
      if (xi != x.front()) return false;
    return true;
  };

  double m = -99, b = 0;
  bool fitted = false;
  while (x.size() >= 2 && !degenerate()) {
    resids->clear();
    *chisqr = util::LinFit(x, t, w, m, b);
    fitted = true;
    const double x0 = x.front();
    std::size_t worst = 0;
    double worstPull = -1;
    for (std::size_t j = 0; j < x.size(); ++j) {
      const double r = t[j] - ((x[j] - x0) * m + (m * x0 + b));
      resids->push_back(r);
      const double pull = std::fabs(r / sigma[j]);
      if (pull > worstPull) {
        worstPull = pull;
        worst = j;
      }
    }
    if (x.size() == 2 || !(worstPull > timeResid)) break;
    t.erase(t.begin() + worst);
    x.erase(x.begin() + worst);
    sigma.erase(sigma.begin() + worst);
    w.erase(w.begin() + worst);
    resids->erase(resids->begin() + worst);
    if (removeHits) {
      fDropPCHits.push_back(PCHit(unsigned(worst)));
      RemovePCHit(unsigned(worst));
    }
  }
  if (!fitted) m = -99;
  else *icept = b;
  if (overwrite) fFiberVelocity = 1 / m;
  return 1 / m;
}

double TCTrack::CalculateMuonVelocity(std::vector<double>* resids, double* icept, double* chisqr,
                                      onyxdaq::cnv::DetId detectorID, double fiberVel) const
{
  std::vector<double> t, x, w;
  const unsigned n = NPCHit();
  for (unsigned i = 0; i < n; ++i) {
    const caldp::PCHit& h = *PCHit(i);
    if (fiberVel == 9999) fiberVel = CalcFiberVelocity(h.ReadDist(), detectorID);
    t.push_back(h.TNS() + ReadoutDistCorrection(h.ReadDist(), detectorID) - h.ReadDist() / fiberVel);
    x.push_back(h.FlightLen());
    const double s = TNSUncertainty(h.PE(), h.GoodTime(), detectorID);
    w.push_back(1 / (s * s));
  }
  resids->clear();
  if (x.size() < 2) return -5;
  double m = 0, b = 0;
  *chisqr = util::LinFit(x, t, w, m, b);
  const double x0 = x.front();
  for (std::size_t j = 0; j < x.size(); ++j) resids->push_back(t[j] - ((x[j] - x0) * m + (m * x0 + b)));
  *icept = b;
  return m * sCmPerNsec;
}

}  // namespace caldp
