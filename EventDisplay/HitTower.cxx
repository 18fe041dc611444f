#include "EventDisplay/HitTower.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Geometry/Geometry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace evd {

bool comp_hitdata(const HitData& a, const HitData& b)
{
  return std::tie(a.fView, a.fPlane, a.fCell, a.fT) < std::tie(b.fView, b.fPlane, b.fCell, b.fT);
}

void HitTower::AddHit(int view, int plane, int cell, float tpos, float zpos, float q, float t)
{
  fHitData.emplace_back(view, plane, cell, tpos, zpos, q, t);
}

void HitTower::Draw(evdb::View3D* view)
{
  if (!view) return;
  std::sort(fHitData.begin(), fHitData.end(), comp_hitdata);
  art::ServiceHandle<geo::Geometry> geom;
  const double hw = geom->DetHalfWidth(), hh = geom->DetHalfHeight();
  // The time test never splits real hits: it only guards against absurd times.
  auto joined = [&](const HitData& a, const HitData& b) {
    return a.fPlane == b.fPlane && std::abs(a.fCell - b.fCell) == 1 && std::fabs(a.fT - b.fT) < 9e9;
  };
  TPolyLine3D* line = nullptr;
  int n = 0;
  const size_t count = fHitData.size();
  for (size_t i = 0; i < count; ++i) {
    const HitData& h = fHitData[i];
    double dpos[3];
    geom->CellInfo(h.fPlane, h.fCell, nullptr, nullptr, dpos);
    const bool xview = h.fView == 0;
    const double d = xview ? dpos[0] : dpos[1];
    const double top = (xview ? hh : hw) + h.fQ * fQscale;
    // A point at transverse position u and height above (or out from) the face.
    auto point = [&](double u, double height) {
      if (xview) line->SetPoint(n++, u, height, h.fZpos);
      else line->SetPoint(n++, height, u, h.fZpos);
    };
    const double face = xview ? hh : hw;
    if (i == 0 || !joined(fHitData[i - 1], h)) {
      line = &view->AddPolyLine3D(0, 623, 1, 1);
      n = 0;
      point(h.fTpos - d - 1.9 * d, face);
      point(h.fTpos - d, face);
    }
    point(h.fTpos - d, top);
    point(h.fTpos + d, top);
    if (i + 1 == count || !joined(h, fHitData[i + 1])) {
      point(h.fTpos + d, face);
      point(h.fTpos + d + 1.9 * d, face);
    }
  }
}

}  // namespace evd
