// Shared set-up of the lattice tests: the 16-plane test detector (64 cells a plane, plane 0 a
// y-view plane, views alternating) and the bad-channel service in a standalone registry, with
// hits that live for the whole test program.
#pragma once

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace dttest {

inline const char* kServices = R"(
  BEGIN_PROLOG
  det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
         FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
  END_PROLOG
  Geometry: { GDML: "Geometry/gdml/far-tiny16.gdml" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
              fd: @local::det nd: @local::det rozi: @local::det }
)";

struct Env {
  art::ServiceRegistry* reg = nullptr;
  chaninfo::BadChanList* bad = nullptr;
};

inline Env& Services()
{
  static Env env = [] {
    Env e;
    e.reg = new art::ServiceRegistry;
    const fhicl::ParameterSet ps = fhicl::ParameterSet::make(kServices);
    e.reg->add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), e.reg->activityRegistry()));
    auto bad = std::make_unique<chaninfo::BadChanList>(fhicl::ParameterSet(), e.reg->activityRegistry());
    e.bad = bad.get();
    e.reg->add(std::move(bad));
    e.bad->LoadRun(1);
    return e;
  }();
  return env;
}

inline const geo::Geometry& Geom()
{
  Services();
  return *art::ServiceHandle<geo::Geometry>();
}

/// Makes (plane, cell) pairs bad or of low efficiency for the current run.
inline void SetChannels(const std::set<std::pair<int, int>>& bad, const std::set<std::pair<int, int>>& lowEff = {})
{
  const auto list = [](const std::set<std::pair<int, int>>& s) {
    std::ostringstream os;
    os << "[";
    bool first = true;
    for (auto [p, c] : s) {
      os << (first ? "" : ", ") << p * 1000 + c;
      first = false;
    }
    os << "]";
    return os.str();
  };
  Env& env = Services();
  env.bad->reconfigure(fhicl::ParameterSet::make("BadChannels: " + list(bad) + " LowEffChannels: " + list(lowEff)));
  env.bad->LoadRun(1);
}

/// Centre of a cell: (v of its plane's view, z).
inline std::pair<double, double> VZ(unsigned int plane, unsigned int cell)
{
  double xyz[3];
  Geom().Plane(plane)->Cell(cell)->GetCenter(xyz);
  return {Geom().Plane(plane)->View() == geo::kX ? xyz[0] : xyz[1], xyz[2]};
}

class HitStore {
public:
  art::Ptr<rb::CellHit> Add(unsigned short plane, unsigned short cell, float pe = 10)
  {
    rb::CellHit h(rawdata::RawDigit(0, 0, {100}, 0), 0);
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(Geom().Plane(plane)->View());
    h.SetPE(pe);
    fHits.push_back(h);
    return art::Ptr<rb::CellHit>(art::ProductID(7), &fHits.back(), fHits.size() - 1);
  }
  art::PtrVector<rb::CellHit> Add(const std::vector<std::pair<int, int>>& cells)
  {
    art::PtrVector<rb::CellHit> ret;
    for (auto [p, c] : cells) ret.push_back(Add(static_cast<unsigned short>(p), static_cast<unsigned short>(c)));
    return ret;
  }

private:
  std::deque<rb::CellHit> fHits;
};

}  // namespace dttest
