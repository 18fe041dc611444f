// Shared set-up of the track-finding tests: the geometry service in a standalone registry (the
// tiny far detector unless a test asks for another), hits that live for the whole test program,
// and straight lines sampled as one hit per plane crossed.
#pragma once

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace tftest {

inline std::string ServicesText(const std::string& gdml)
{
  return R"(
  BEGIN_PROLOG
  det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
         FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
  END_PROLOG
  Geometry: { GDML: "Geometry/gdml/)" +
         gdml + R"(" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
              fd: @local::det nd: @local::det rozi: @local::det }
)";
}

/// The registry with the geometry service of the tiny far detector (16 planes, 64 cells).
inline art::ServiceRegistry& Services()
{
  static art::ServiceRegistry* reg = [] {
    auto* r = new art::ServiceRegistry;
    const fhicl::ParameterSet ps = fhicl::ParameterSet::make(ServicesText("far-tiny16.gdml"));
    r->add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), r->activityRegistry()));
    return r;
  }();
  return *reg;
}

inline const geo::Geometry& Geom()
{
  Services();
  return *art::ServiceHandle<geo::Geometry>();
}

inline TVector3 CellCenter(unsigned int plane, unsigned int cell)
{
  double xyz[3];
  Geom().Plane(plane)->Cell(cell)->GetCenter(xyz);
  return TVector3(xyz);
}
inline double PlaneZ(unsigned int plane) { return CellCenter(plane, 0).Z(); }
inline bool IsX(unsigned int plane) { return Geom().Plane(plane)->View() == geo::kX; }

/// The cell of `plane` whose centre is nearest to the measured coordinate v.
inline unsigned int CellAt(unsigned int plane, double v)
{
  const geo::PlaneGeo* p = Geom().Plane(plane);
  unsigned int best = 0;
  double bestD = 1e99;
  for (unsigned int c = 0; c < p->Ncells(); ++c) {
    const TVector3 cc = CellCenter(plane, c);
    const double d = std::fabs((p->View() == geo::kX ? cc.X() : cc.Y()) - v);
    if (d < bestD) bestD = d, best = c;
  }
  return best;
}

class HitStore {
public:
  art::Ptr<rb::CellHit> Add(unsigned int plane, unsigned int cell, float tns = 0, short adc = 100)
  {
    rb::CellHit h(rawdata::RawDigit(0, 0, {adc}, 0), 0);
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(static_cast<unsigned short>(cell));
    h.SetView(Geom().Plane(plane)->View());
    h.SetPE(adc);
    h.SetTNS(tns, true);
    fHits.push_back(h);
    return art::Ptr<rb::CellHit>(art::ProductID(5), &fHits.back(), fHits.size() - 1);
  }
  /// The hits of planes p0..p1 (those of view `only` when given) along the line through a and
  /// b: every cell the line crosses within the plane's depth; time t0 + tPerZ x z; ADC adc.
  art::PtrVector<rb::CellHit> Line(TVector3 a, TVector3 b, unsigned int p0, unsigned int p1, float t0 = 0,
                                   double tPerZ = 0, int only = -1, short adc = 100)
  {
    art::PtrVector<rb::CellHit> hits;
    for (unsigned int p = p0; p <= p1 && p < Geom().NPlanes(); ++p) {
      const geo::View_t view = Geom().Plane(p)->View();
      if (only >= 0 && view != static_cast<geo::View_t>(only)) continue;
      const double z = PlaneZ(p), hd = Geom().Plane(p)->Cell(0)->HalfD();
      const auto vAt = [&](double zz) {
        const TVector3 at = a + ((zz - a.Z()) / (b.Z() - a.Z())) * (b - a);
        return view == geo::kX ? at.X() : at.Y();
      };
      unsigned int c0 = CellAt(p, vAt(z - hd)), c1 = CellAt(p, vAt(z + hd));
      if (c0 > c1) std::swap(c0, c1);
      for (unsigned int c = c0; c <= c1; ++c) hits.push_back(Add(p, c, static_cast<float>(t0 + tPerZ * z), adc));
    }
    return hits;
  }

private:
  std::deque<rb::CellHit> fHits;
};

inline rb::Cluster Slice(const art::PtrVector<rb::CellHit>& hits)
{
  rb::Cluster c;
  for (const auto& h : hits) c.Add(h);
  return c;
}

}  // namespace tftest
