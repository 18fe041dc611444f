// Shared set-up of the data-model tests: the geometry of the tiny test detector and the
// calibrator in a standalone service registry, and hits that live for the test program.
#pragma once

#include <deque>
#include <memory>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "RecoBaseHit/CellHit.h"
#include "TVector3.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

namespace edmtest {

/// far-tiny16: 16 planes of 64 cells; plane 0 is a Y-view plane and the views alternate.
inline const char* kServices = R"(
  BEGIN_PROLOG
  det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
         FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
  END_PROLOG
  Geometry: { GDML: "Geometry/gdml/far-tiny16.gdml" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
              fd: @local::det nd: @local::det rozi: @local::det }
  Calibrator: { UseTables: false GeVPerPECorr: 0.01 GeVToCalorimetricScale: 1.25 }
)";

/// The registry with both services, made once for the test program.
inline art::ServiceRegistry& Services()
{
  static art::ServiceRegistry* reg = [] {
    auto* r = new art::ServiceRegistry;
    const fhicl::ParameterSet ps = fhicl::ParameterSet::make(kServices);
    r->add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), r->activityRegistry()));
    r->add(std::make_unique<calib::Calibrator>(ps.get<fhicl::ParameterSet>("Calibrator")));
    return r;
  }();
  return *reg;
}

inline const geo::Geometry& Geom()
{
  Services();
  return *art::ServiceHandle<geo::Geometry>();
}

/// Centre of a cell of the test detector.
inline TVector3 Center(unsigned int plane, unsigned int cell)
{
  double xyz[3];
  Geom().Plane(plane)->Cell(cell)->GetCenter(xyz);
  return TVector3(xyz);
}

/// Hits that stay at fixed addresses for the whole program, with pointers into a product id.
class HitStore {
public:
  explicit HitStore(unsigned int product = 1) : fProduct(product) {}
  /// A hit of (plane, cell) with the plane's view, the given PE and time; returns its pointer.
  art::Ptr<rb::CellHit> Add(unsigned short plane, unsigned short cell, float pe = 10, float tns = 0, int16_t adc = 100)
  {
    rb::CellHit h(rawdata::RawDigit(0, 0, {adc}, 0), 0);
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(Geom().Plane(plane)->View());
    h.SetPE(pe);
    h.SetTNS(tns, true);
    fHits.push_back(h);
    return art::Ptr<rb::CellHit>(art::ProductID(fProduct), &fHits.back(), fHits.size() - 1);
  }
  /// A hit whose view field is still kXorY.
  art::Ptr<rb::CellHit> AddUnplaced(unsigned short plane, unsigned short cell)
  {
    art::Ptr<rb::CellHit> p = Add(plane, cell);
    fHits.back().SetView(geo::kXorY);
    return p;
  }

private:
  unsigned int fProduct;
  std::deque<rb::CellHit> fHits;
};

}  // namespace edmtest
