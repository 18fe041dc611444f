// Shared set-up of the muon-neutrino chain tests: a one-event job on a generated geometry with
// the calibrator at a flat 0.01 GeV per PE, in which a test body runs with the services live;
// hits and tracks that stay at fixed addresses for the test.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TVector3.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace numutest {

inline const char* kFar = "Geometry/gdml/fardet-2013.gdml";
inline const char* kNear = "Geometry/gdml/neardet-2013.gdml";
inline const char* kTiny = "Geometry/gdml/far-tiny16.gdml";

/// Services of the chain's jobs on `gdml`.
inline std::string Services(const std::string& gdml)
{
  return R"(
#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd
            Calibrator: { UseTables: false GeVPerPECorr: 0.01 GeVToCalorimetricScale: 1.25 } }
services.Geometry.GDML: ")" + gdml + "\"\n";
}

/// Runs `body` inside one event of a job on `gdml` (physics as given, default none).
inline void InEvent(const std::string& gdml, const std::function<void(const art::Event&)>& body,
                    const std::string& physics = "physics: {}")
{
  art::test::TestJob job(Services(gdml) + physics);
  job.addEvent({1, 1, 1});
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    body(e);
    ran = true;
  });
  job.run();
  ASSERT_TRUE(ran);
}

inline const geo::Geometry& Geom() { return *art::ServiceHandle<geo::Geometry>(); }

inline TVector3 Center(unsigned int plane, unsigned int cell)
{
  TVector3 c;
  Geom().Plane(plane)->Cell(static_cast<int>(cell))->GetCenter(c);
  return c;
}

/// Hits at fixed addresses with pointers into one product id.
class HitStore {
public:
  explicit HitStore(unsigned int product = 1) : fProduct(product) {}
  art::Ptr<rb::CellHit> Add(unsigned short plane, unsigned short cell, float pe = 100, float tns = 0)
  {
    rb::CellHit h(rawdata::RawDigit(0, 0, {100}, static_cast<int32_t>(fHits.size())), 0);
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(Geom().Plane(plane)->View());
    h.SetPE(pe);
    h.SetTNS(tns, true);
    fHits.push_back(h);
    return art::Ptr<rb::CellHit>(art::ProductID(fProduct), &fHits.back(), fHits.size() - 1);
  }

private:
  unsigned int fProduct;
  std::deque<rb::CellHit> fHits;
};

/// The cell of `plane` whose centre is nearest to `p` in the plane's measured coordinate.
inline unsigned short CellAt(unsigned int plane, const TVector3& p)
{
  const geo::PlaneGeo* pl = Geom().Plane(plane);
  const bool y = pl->View() == geo::kY;
  unsigned short best = 0;
  double bestD = 1e30;
  for (unsigned int c = 0; c < pl->Ncells(); ++c) {
    const TVector3 ctr = Center(plane, c);
    const double d = std::fabs((y ? ctr.Y() - p.Y() : ctr.X() - p.X()));
    if (d < bestD) bestD = d, best = static_cast<unsigned short>(c);
  }
  return best;
}

/// A straight three-dimensional track from `a` to `b` with one hit per plane it crosses (PE
/// each) and trajectory points at both ends plus `extraPoints` evenly between.
inline rb::Track StraightTrack(HitStore& store, const TVector3& a, const TVector3& b, float pe = 1.2f,
                               int extraPoints = 0)
{
  art::PtrVector<rb::CellHit> hits;
  const double z0 = std::min(a.Z(), b.Z()), z1 = std::max(a.Z(), b.Z());
  for (unsigned int p = 0; p < Geom().NPlanes(); ++p) {
    const double z = Center(p, 0).Z();
    if (z < z0 || z > z1 || b.Z() == a.Z()) continue;
    const TVector3 at = a + (b - a) * ((z - a.Z()) / (b.Z() - a.Z()));
    hits.push_back(store.Add(static_cast<unsigned short>(p), CellAt(p, at), pe));
  }
  rb::Track t(hits, a, (b - a).Unit());
  for (int k = 1; k <= extraPoints; ++k) t.AppendTrajectoryPoint(a + (b - a) * (double(k) / (extraPoints + 1)));
  t.AppendTrajectoryPoint(b);
  return t;
}

/// Pointers to tracks kept at fixed addresses.
class TrackStore {
public:
  explicit TrackStore(unsigned int product = 7) : fProduct(product) {}
  art::Ptr<rb::Track> Add(rb::Track t)
  {
    fTracks.push_back(std::move(t));
    return art::Ptr<rb::Track>(art::ProductID(fProduct), &fTracks.back(), fTracks.size() - 1);
  }

private:
  unsigned int fProduct;
  std::deque<rb::Track> fTracks;
};

}  // namespace numutest
