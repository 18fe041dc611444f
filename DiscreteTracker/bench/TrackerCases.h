// The views and track sets the tracker's benchmark times and lattice_tracker_products prints:
// far detector, bad channels 301050, 305100 and 320150. Run with setup.sh sourced (the
// geometry file is found on FW_SEARCH_PATH).
#pragma once

#include "BadChanList/BadChanList.h"
#include "Calibrator/Calibrator.h"
#include "DiscreteTracker/DiscreteTracker.h"
#include "DiscreteTracker/ViewMerger.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/HitList.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "fhiclcpp/ParameterSet.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <list>
#include <memory>
#include <random>

namespace dtbench {

inline const geo::Geometry& Far()
{
  static art::ServiceRegistry* reg = [] {
    auto* r = new art::ServiceRegistry;
    const auto ps = fhicl::ParameterSet::make(R"(
      BEGIN_PROLOG
      det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50
             FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }
      END_PROLOG
      Geometry: { GDML: "Geometry/gdml/fardet-2013.gdml" ForceUseFCLOnly: false StoreTempGeo: "/tmp"
                  fd: @local::det nd: @local::det rozi: @local::det }
      BadChanList: { BadChannels: [ 301050, 305100, 320150 ] })");
    r->add(std::make_unique<geo::Geometry>(ps.get<fhicl::ParameterSet>("Geometry"), r->activityRegistry()));
    auto bad = std::make_unique<chaninfo::BadChanList>(ps.get<fhicl::ParameterSet>("BadChanList"), r->activityRegistry());
    bad->LoadRun(1);
    r->add(std::move(bad));
    r->add(std::make_unique<calib::Calibrator>(fhicl::ParameterSet::make("UseTables: false")));
    return r;
  }();
  (void)reg;
  return *art::ServiceHandle<geo::Geometry>();
}

/// Hits of one view, kept at fixed addresses for the pointers to them.
struct Hits {
  std::deque<rb::CellHit> hits;
  art::PtrVector<rb::CellHit> ptrs;
  void Add(int plane, int cell)
  {
    rb::CellHit h;
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(static_cast<unsigned short>(std::clamp(cell, 0, 383)));
    h.SetView(Far().Plane(static_cast<unsigned int>(plane))->View());
    h.SetPE(30);
    hits.push_back(h);
    ptrs.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &hits.back(), hits.size() - 1));
  }
};

inline const dt::DiscreteTracker& Tracker()
{
  Far();
  static const dt::DiscreteTracker tracker(fhicl::ParameterSet::make(
    "ClusterInput: \"slicer\" ConsiderBadChans: true MinDotProduct: 0.95 VerticalTrackMinCells: 3 "
    "OnlyOneTrack: false ObeyPreselection: false DebugFile: \"/dev/null\""));
  return tracker;
}

/// A straight muon over 300 planes, 150 hits in its view.
inline void MuonView(Hits& v)
{
  for (int k = 0; k < 150; ++k) v.Add(301 + 2 * k, 150 + k / 5);
}

/// A shower-like view: 400 hits in a widening cone over 60 planes of the view.
inline void ShowerView(Hits& v)
{
  std::mt19937 rng(5);
  std::normal_distribution<double> spread(0, 1);
  for (int i = 0; i < 400; ++i) {
    const int k = i * 60 / 400;  // plane index of the view
    v.Add(301 + 2 * k, 150 + static_cast<int>(std::lround(spread(rng) * (1 + k / 6.0))));
  }
}

/// n hits, 60 % on six straight tracks, the rest scattered over 200 planes and 200 cells.
inline void ScalingView(Hits& v, int n)
{
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> plane(0, 199), cell(100, 299);
  const int onTracks = n * 6 / 10;
  for (int i = 0; i < onTracks; ++i) v.Add(301 + 2 * ((i / 6) % 200), 110 + 30 * (i % 6) + (i / 6) / 7);
  for (int i = onTracks; i < n; ++i) v.Add(301 + 2 * plane(rng), cell(rng));
}

/// A one-view track of the hits along a straight line through the view's planes k0 .. k1.
inline rb::Track LineTrack(Hits& store, int firstPlane, int k0, int k1, double cell0, double slope)
{
  const geo::Geometry& geom = Far();
  const std::size_t begin = store.ptrs.size();
  for (int k = k0; k <= k1; ++k) store.Add(firstPlane + 2 * k, static_cast<int>(std::lround(cell0 + slope * k)));
  art::PtrVector<rb::CellHit> hits;
  for (std::size_t i = begin; i < store.ptrs.size(); ++i) hits.push_back(store.ptrs[i]);
  const auto vz = [&](const art::Ptr<rb::CellHit>& h) {
    double xyz[3];
    geom.Plane(h->Plane())->Cell(h->Cell())->GetCenter(xyz);
    return std::make_pair(h->View() == geo::kX ? xyz[0] : xyz[1], xyz[2]);
  };
  const auto a = vz(hits.front()), b = vz(hits.back());
  // Sampled every few cm, as the tracker's tracks are.
  rb::Track t(hits, hits.front()->View(), a.first, a.second, b.first - a.first, b.second - a.second, 0);
  const int steps = std::max(1, static_cast<int>((b.second - a.second) / 5));
  for (int i = 1; i <= steps; ++i)
    t.AppendTrajectoryPoint(a.first + (b.first - a.first) * i / steps, a.second + (b.second - a.second) * i / steps);
  return t;
}

/// 20 x-view and 20 y-view straight tracks of one slice, the merger's pairing input.
struct PairingCase {
  Hits store;
  std::list<rb::Track> xs, ys;
  PairingCase()
  {
    const int xPlane = Far().Plane(301)->View() == geo::kX ? 301 : 300;
    const int yPlane = xPlane == 301 ? 300 : 301;
    for (int i = 0; i < 20; ++i) {
      xs.push_back(LineTrack(store, xPlane, 2 * i, 60 + 2 * i, 20 + 17 * i, 0.1));
      ys.push_back(LineTrack(store, yPlane, 2 * i + 1, 61 + 2 * i, 30 + 17 * i, -0.1));
    }
  }
};

inline const dt::ViewMerger& Merger()
{
  Far();
  static const dt::ViewMerger merger(fhicl::ParameterSet::make(
    "SliceInput: \"slicer\" TrackInput: \"discretetrack\" DebugFile: \"/dev/null\" ObeyPreselection: false"));
  return merger;
}

}  // namespace dtbench
