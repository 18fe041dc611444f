// A small simulated event for the slicer studies, put by test producers: two neutrino
// interactions with their particles, deposits and photon signals under "geantgen", the hits
// under "calhit", and hand-made slices under "slicer" (the noise slice first). "rebuild" then
// refreshes the back-tracking maps, which are built before any module of the job has run.
//
//   interaction A (numu CC): muon (track 1) on planes 0-4 and a decay electron (track 2) on
//                            plane 5, t = 100 ns, 0.05 GeV per hit
//   interaction B (nue NC):  proton (track 101) on planes 8-11, t = 5000 ns, 0.1 GeV per hit
//   noise:                   planes 12, 14 and 15 at 9000 ns, no light
//   slices: noise {B plane 11, noise 14, 15}, A {planes 0-5}, B {planes 8-10}, {noise 12}
#pragma once

#include <memory>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "Slicer/test/SlicerTestHits.h"
#include "TLorentzVector.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"

namespace slicertest {

struct TruthHit {
  unsigned short plane;
  float tns;
  int track;  // 0: noise
  float edep;
};

inline const std::vector<TruthHit>& TruthHits()
{
  static const std::vector<TruthHit> hits = {
      {0, 100, 1, 0.05f},    {1, 100, 1, 0.05f},    {2, 100, 1, 0.05f},    {3, 100, 1, 0.05f},   {4, 100, 1, 0.05f},
      {5, 100, 2, 0.05f},    {8, 5000, 101, 0.1f},  {9, 5000, 101, 0.1f},  {10, 5000, 101, 0.1f}, {11, 5000, 101, 0.1f},
      {12, 9000, 0, 0},      {14, 9000, 0, 0},      {15, 9000, 0, 0}};
  return hits;
}

/// Slices as hit indices of TruthHits(); the first is the noise slice.
inline const std::vector<std::vector<int>>& TruthSlices()
{
  static const std::vector<std::vector<int>> slices = {{9, 11, 12}, {0, 1, 2, 3, 4, 5}, {6, 7, 8}, {10}};
  return slices;
}

inline simb::MCTruth Neutrino(int nuPdg, int lepPdg, int ccnc, int intType, double nuE, double vz)
{
  simb::MCTruth t;
  simb::MCParticle nu(-1, nuPdg, "primary", -1, 0, 0);
  nu.AddTrajectoryPoint(TLorentzVector(10, 20, vz, 0), TLorentzVector(0, 0, nuE, nuE));
  simb::MCParticle lep(-1, lepPdg, "primary", -1, 0.1, 1);
  lep.AddTrajectoryPoint(TLorentzVector(10, 20, vz, 0), TLorentzVector(0, 0, nuE / 2, nuE / 2));
  t.Add(nu);
  t.Add(lep);
  t.SetOrigin(simb::kBeamNeutrino);
  t.SetNeutrino(ccnc, 0, intType, 1000060120, 2112, 0, 1, 0.5, 0.5, 1);
  return t;
}

class SlicedTruthFill : public art::EDProducer {
public:
  explicit SlicedTruthFill(const fhicl::ParameterSet&)
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<art::Assns<sim::Particle, simb::MCTruth>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<std::vector<sim::PhotonSignal>>();
  }
  void produce(art::Event& e) override
  {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    truths->push_back(Neutrino(14, 13, 0, 1001, 2.0, 30));
    truths->push_back(Neutrino(12, 12, 1, 1002, 3.0, 60));
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    particles->emplace_back(1, 13, "primary", 0, 0.106);
    particles->back().AddDaughter(2);
    particles->emplace_back(2, 11, "Decay", 1, 0.000511);
    particles->emplace_back(101, 2212, "primary", 0, 0.938);
    const art::PtrMaker<simb::MCTruth> truthPtr(e, *this);
    const art::PtrMaker<sim::Particle> partPtr(e, *this);
    auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
    for (size_t p = 0; p < particles->size(); ++p) assns->addSingle(partPtr(p), truthPtr(p < 2 ? 0 : 1));

    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(2);
    auto signals = std::make_unique<std::vector<sim::PhotonSignal>>();
    for (const TruthHit& h : TruthHits()) {
      if (h.track == 0) continue;
      sim::FLSHit f;
      f.SetPlane(h.plane);
      f.SetCell(10);
      f.SetCellUniqueId(static_cast<geo::CellUniqueId>(h.plane) * 1000 + 10);
      f.SetTrackId(h.track);
      f.SetPDG(h.track == 1 ? 13 : h.track == 2 ? 11 : 2212);
      f.AddPos(0, 0, -1, h.tns, 1);
      f.AddPos(0, 0, 1, h.tns + 0.1, 0.9f);
      f.AddEdep(h.edep);
      f.AddEdepBirks(h.edep);
      (*lists)[h.track < 100 ? 0 : 1].fHits.push_back(f);
      sim::PhotonSignal s(h.tns, h.track == 2 ? 20 : 50);
      s.SetPlaneCell(h.plane, 10);
      s.SetTrackId(h.track);
      signals->push_back(s);
    }
    e.put(std::move(truths));
    e.put(std::move(particles));
    e.put(std::move(assns));
    e.put(std::move(lists));
    e.put(std::move(signals));
  }
};

/// The hits, in the views of the test detector (even planes kY).
class SlicedTruthHits : public art::EDProducer {
public:
  explicit SlicedTruthHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& e) override
  {
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const TruthHit& h : TruthHits()) hits->push_back(MakeHit({h.plane, 10, ViewOfPlane(h.plane), h.tns, 40}, h.plane));
    e.put(std::move(hits));
  }
};

/// The slices of the hits under "calhit", the noise slice first.
class SlicedTruthSlices : public art::EDProducer {
public:
  explicit SlicedTruthSlices(const fhicl::ParameterSet&) { produces<std::vector<rb::Cluster>>(); }
  void produce(art::Event& e) override
  {
    auto hits = e.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    for (size_t s = 0; s < TruthSlices().size(); ++s) {
      rb::Cluster c;
      for (int k : TruthSlices()[s]) c.Add(art::Ptr<rb::CellHit>(hits, k), 1.0);
      c.SetNoise(s == 0);
      slices->push_back(std::move(c));
    }
    e.put(std::move(slices));
  }
};

/// Refreshes the back-tracking maps from the products put earlier in the job.
class TruthRebuild : public art::EDProducer {
public:
  explicit TruthRebuild(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override { art::ServiceHandle<cheat::BackTracker>()->Rebuild(e); }
};

}  // namespace slicertest
