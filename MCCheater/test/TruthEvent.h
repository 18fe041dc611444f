// Test support: a simulated event described as plain tables (interactions, particles with their
// interaction, deposit lists, photon signals, hits, clusters, tracks) and the producer that puts
// it, so that back-tracking tests state their event next to what they expect of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace cheattest {

/// A deposit of `edep` GeV with one step from entry (x, y, z0, t) to exit (x, y, z1).
inline sim::FLSHit Deposit(int plane, int cell, int track, float edep, double t = 0, float x = 0, float y = 0,
                           float z0 = -1, float z1 = 1, int pdg = 13)
{
  sim::FLSHit f;
  f.SetPlane(plane);
  f.SetCell(cell);
  f.SetCellUniqueId(static_cast<geo::CellUniqueId>(plane) * 1000 + cell);
  f.SetTrackId(track);
  f.SetPDG(pdg);
  f.AddPos(x, y, z0, t, 1);
  f.AddPos(x, y, z1, t + 0.1, 0.9f);
  f.AddEdep(edep);
  f.AddEdepBirks(edep);
  return f;
}

inline sim::PhotonSignal Signal(int plane, int cell, int track, int npe, double t)
{
  sim::PhotonSignal s(t, npe);
  s.SetPlaneCell(plane, cell);
  s.SetTrackId(track);
  return s;
}

/// A hit of view kX on even planes and kY on odd ones.
inline rb::CellHit Hit(int plane, int cell, float tns, bool goodTiming = true)
{
  rb::CellHit h;
  h.SetPlane(static_cast<unsigned short>(plane));
  h.SetCell(static_cast<unsigned short>(cell));
  h.SetView(plane % 2 == 0 ? geo::kX : geo::kY);
  h.SetTNS(tns, goodTiming);
  h.SetPE(100);
  return h;
}

inline sim::Particle MakeParticle(int id, int pdg, int mother, std::vector<int> daughters = {})
{
  sim::Particle p(id, pdg, mother == 0 ? "primary" : "Decay", mother, 0.1);
  for (int d : daughters) p.AddDaughter(d);
  return p;
}

struct TruthEvent {
  std::vector<simb::MCTruth> truths;
  std::vector<sim::Particle> particles;
  std::vector<int> particleTruth;  ///< index into truths per particle; -1: a null partner
  bool putLists = true;
  std::vector<sim::FLSHitList> lists;
  bool putSignals = true;
  std::vector<sim::PhotonSignal> signals;
  bool putParticles = true;
  bool putAssns = true;
  std::vector<rb::CellHit> hits;
  std::vector<std::vector<int>> clusters;  ///< hit indices per cluster (slices, truth clusters)
  std::vector<int> clusterIDs;             ///< ids of the clusters (0 when absent)
  std::vector<std::vector<int>> tracks;    ///< hit indices per track
  bool realData = false;

  /// Adds an interaction; neutrino interactions have NeutrinoSet().
  int AddTruth(bool neutrino)
  {
    simb::MCTruth t;
    t.fNeutrinoSet = neutrino;
    t.SetOrigin(neutrino ? simb::kBeamNeutrino : simb::kCosmicRay);
    truths.push_back(t);
    return static_cast<int>(truths.size()) - 1;
  }
  void AddParticle(const sim::Particle& p, int truth)
  {
    particles.push_back(p);
    particleTruth.push_back(truth);
  }
  void AddDeposit(const sim::FLSHit& f)
  {
    if (lists.empty()) lists.emplace_back();
    lists.back().fHits.push_back(f);
  }
};

/// Puts event n (1, 2, ...) of `Events()` under its own label.
class TruthFill : public art::EDProducer {
public:
  explicit TruthFill(const fhicl::ParameterSet&)
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<art::Assns<sim::Particle, simb::MCTruth>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<std::vector<sim::PhotonSignal>>();
    produces<std::vector<rb::CellHit>>();
  }
  static const std::vector<TruthEvent>*& Events()
  {
    static const std::vector<TruthEvent>* events = nullptr;
    return events;
  }

  void produce(art::Event& e) override
  {
    const TruthEvent& ev = Events()->at(e.event() - 1);
    const art::PtrMaker<simb::MCTruth> truthPtr(e, *this);
    const art::PtrMaker<sim::Particle> partPtr(e, *this);
    auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
    for (std::size_t i = 0; i < ev.particles.size(); ++i)
      assns->addSingle(partPtr(i), ev.particleTruth[i] < 0 ? art::Ptr<simb::MCTruth>() : truthPtr(ev.particleTruth[i]));
    e.put(std::make_unique<std::vector<simb::MCTruth>>(ev.truths));
    if (ev.putParticles) {
      e.put(std::make_unique<std::vector<sim::Particle>>(ev.particles));
      if (ev.putAssns) e.put(std::move(assns));
    }
    if (ev.putLists) e.put(std::make_unique<std::vector<sim::FLSHitList>>(ev.lists));
    if (ev.putSignals) e.put(std::make_unique<std::vector<sim::PhotonSignal>>(ev.signals));
    e.put(std::make_unique<std::vector<rb::CellHit>>(ev.hits));
  }
};

/// Puts the clusters and tracks of event n of `TruthFill::Events()`, made of the hits that the
/// module labelled "fill" put.
class TruthReco : public art::EDProducer {
public:
  explicit TruthReco(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Track>>();
  }
  void produce(art::Event& e) override
  {
    const TruthEvent& ev = TruthFill::Events()->at(e.event() - 1);
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("fill");
    const auto hitPtr = [&](int i) { return art::Ptr<rb::CellHit>(hits, i); };
    auto clusters = std::make_unique<std::vector<rb::Cluster>>();
    for (std::size_t c = 0; c < ev.clusters.size(); ++c) {
      rb::Cluster cl;
      for (int h : ev.clusters[c]) cl.Add(hitPtr(h), 1);
      if (c < ev.clusterIDs.size()) cl.SetID(ev.clusterIDs[c]);
      clusters->push_back(cl);
    }
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    for (const auto& t : ev.tracks) {
      art::PtrVector<rb::CellHit> cells;
      for (int h : t) cells.push_back(hitPtr(h));
      tracks->emplace_back(cells, TVector3(0, 0, 0), TVector3(0, 0, 1));
    }
    e.put(std::move(clusters));
    e.put(std::move(tracks));
  }
};

}  // namespace cheattest
