#pragma once
// Test support for the checkout tests: a producer ("generator") that puts one planned simulated
// event per framework event: particles with their generator record and association, deposit
// lists, photon signals, cell hits (with samples), clusters of those hits and raw digits; and a
// producer that rebuilds the back-tracking service from them. Include in one file per test
// program; configure the job with RunTruthJob. Clusters come under "slices".
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "TLorentzVector.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace chktest {

struct PlannedParticle {
  int id, pdg;
  double x[4];  ///< start point (cm) and time (ns)
  double p[4];  ///< momentum (GeV/c) and energy (GeV)
  int mother = 0;
  std::vector<int> daughters = {};
  bool primary = true;
};

struct PlannedDeposit {
  int track, pdg, plane, cell;
  float entry[4], exit[4];  ///< cell-frame points (cm) and times (ns)
  float edep;
};

struct PlannedSignal {
  int plane, cell, track;
  double time;
  int npe;
};

struct PlannedHit {
  int plane, cell;
  geo::View_t view;
  float tns;
  std::vector<int16_t> samples = {100};  ///< ADC samples; sample 0 is ADC()
  int tdc = 0;
  bool goodTiming = true;
};

struct PlannedEvent {
  std::vector<PlannedParticle> particles;
  std::vector<std::vector<PlannedDeposit>> lists = {{}};  ///< deposit lists
  std::vector<PlannedSignal> signals;
  std::vector<PlannedHit> hits;
  std::vector<std::vector<int>> clusters;  ///< indices into hits
  int truths = 1;                          ///< empty generator records (particles belong to the first record)
  bool simulated = true;                   ///< false: recorded data, no simulation products
  /// Incoming neutrinos, one neutral-current generator record each, ahead of `truths` empty ones.
  std::vector<PlannedParticle> neutrinos = {};
  unsigned int run = 1;  ///< a new number starts a new run
  /// When not empty: a second hit list under "evthits", of these indices into hits.
  std::vector<int> eventHits = {};
};

/// The planned events of the running job, by event number - 1.
inline std::vector<PlannedEvent>& Planned()
{
  static std::vector<PlannedEvent> events;
  return events;
}

class TruthEventFill : public art::EDProducer {
public:
  explicit TruthEventFill(const fhicl::ParameterSet&)
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<art::Assns<sim::Particle, simb::MCTruth>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<std::vector<sim::PhotonSignal>>();
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rawdata::RawDigit>>();
  }
  void produce(art::Event& e) override
  {
    PlannedEvent plan = Planned().at(e.event() - 1);
    if (!plan.simulated) {
      plan.particles.clear();
      plan.lists.clear();
      plan.signals.clear();
    }
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    for (const PlannedParticle& pn : plan.neutrinos) {
      simb::MCTruth t;
      simb::MCParticle nu(0, pn.pdg, "primary", -1, 0, 0);
      nu.AddTrajectoryPoint(TLorentzVector(pn.x[0], pn.x[1], pn.x[2], pn.x[3]),
                            TLorentzVector(pn.p[0], pn.p[1], pn.p[2], pn.p[3]));
      simb::MCParticle mu(1, pn.pdg, "primary", 0, 0, 1);  // neutral current: the neutrino goes on
      mu.AddTrajectoryPoint(TLorentzVector(pn.x[0], pn.x[1], pn.x[2], pn.x[3]), TLorentzVector(0, 0, 1, 1.0056));
      t.Add(nu);
      t.Add(mu);
      t.SetNeutrino(simb::kNC, 0, 1002, 1000060120, 2112, 0, 1, 0.5, 0.5, 0.5);
      truths->push_back(t);
    }
    truths->resize(truths->size() + plan.truths);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>();
    auto signals = std::make_unique<std::vector<sim::PhotonSignal>>();
    auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
    if (plan.simulated) {
      for (const PlannedParticle& pp : plan.particles) {
        sim::Particle part(pp.id, pp.pdg, pp.primary ? "primary" : "Decay", pp.mother);
        part.AddTrajectoryPoint(TLorentzVector(pp.x[0], pp.x[1], pp.x[2], pp.x[3]),
                                TLorentzVector(pp.p[0], pp.p[1], pp.p[2], pp.p[3]));
        for (int d : pp.daughters) part.AddDaughter(d);
        particles->push_back(part);
      }
      for (const auto& planned : plan.lists) {
        sim::FLSHitList list;
        for (const PlannedDeposit& d : planned) {
          sim::FLSHit h;
          h.SetTrackId(d.track);
          h.SetPDG(d.pdg);
          h.SetPlane(d.plane);
          h.SetCell(d.cell);
          h.AddPos(d.entry[0], d.entry[1], d.entry[2], d.entry[3], 1);
          h.AddPos(d.exit[0], d.exit[1], d.exit[2], d.exit[3], 0.9f);
          h.AddEdep(d.edep);
          list.fHits.push_back(h);
        }
        lists->push_back(list);
      }
      for (const PlannedSignal& s : plan.signals) {
        sim::PhotonSignal sig(s.time, s.npe);
        sig.SetTrackId(s.track);
        sig.SetPlaneCell(s.plane, s.cell);
        signals->push_back(sig);
      }
    }
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    for (const PlannedHit& ph : plan.hits) {
      rawdata::RawDigit digit(0, 0, ph.samples, ph.tdc);
      digits->push_back(digit);
      rb::CellHit hit(digit);
      hit.SetPlane(ph.plane);
      hit.SetCell(ph.cell);
      hit.SetView(ph.view);
      hit.SetTNS(ph.tns, ph.goodTiming);
      hit.SetPE(ph.samples.empty() ? 0 : ph.samples[0]);
      hits->push_back(hit);
    }
    const art::PtrMaker<simb::MCTruth> truthPtr(e, *this);
    const art::PtrMaker<sim::Particle> partPtr(e, *this);
    for (std::size_t p = 0; p < particles->size(); ++p) assns->addSingle(partPtr(p), truthPtr(0));
    e.put(std::move(hits));
    e.put(std::move(truths));
    e.put(std::move(particles));
    e.put(std::move(assns));
    e.put(std::move(lists));
    e.put(std::move(signals));
    e.put(std::move(digits));
  }
};

/// The planned clusters ("slices") of the hits under "generator".
class ClusterFill : public art::EDProducer {
public:
  explicit ClusterFill(const fhicl::ParameterSet&) { produces<std::vector<rb::Cluster>>(); }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("generator");
    auto clusters = std::make_unique<std::vector<rb::Cluster>>();
    for (const auto& members : Planned().at(e.event() - 1).clusters) {
      rb::Cluster c;
      for (int i : members) c.Add(art::Ptr<rb::CellHit>(hits, i));
      clusters->push_back(c);
    }
    e.put(std::move(clusters));
  }
};

class TruthRebuild : public art::EDProducer {
public:
  explicit TruthRebuild(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override { art::ServiceHandle<cheat::BackTracker>()->Rebuild(e); }
};

/// Runs `analyzer` (a FHiCL table body) on the planned events with the geometry prolog entry
/// `geometry`; the histogram file is `file` (prefixed by the process id) in the temporary directory.
inline std::string RunTruthJob(const std::vector<PlannedEvent>& events, const std::string& analyzer,
                               const std::string& file, const std::string& geometry = "standard_geometry_tiny",
                               const std::string& gdml = "", std::string* summary = nullptr)
{
  // Per process: the optimised and the sanitizer build may run the same test at once.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("chk" + std::to_string(::getpid()) + "_" + file)).string();
  std::remove(path.c_str());
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::)" + geometry + (gdml.empty() ? "" : " Geometry.GDML: \"" + gdml + "\"") + R"(
            CMap: {}
            BackTracker: { GeantModuleLabel: generator PhotonModuleLabel: generator }
            TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { generator: { module_type: TruthEventFill } slices: { module_type: ClusterFill }
                        rebuild: { module_type: TruthRebuild } }
           p: [generator, slices, rebuild]
           analyzers: { ana: { )" + analyzer + R"( } } e: [ana] })");
  Planned() = events;
  unsigned n = 0;
  for (const PlannedEvent& plan : events) {
    auto& entry = job.addEvent({plan.run, 0, ++n});
    entry.setRealData(!plan.simulated);
    if (!plan.eventHits.empty()) {
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      for (int i : plan.eventHits) {
        const PlannedHit& ph = plan.hits.at(i);
        rb::CellHit hit(rawdata::RawDigit(0, 0, ph.samples, ph.tdc));
        hit.SetPlane(ph.plane);
        hit.SetCell(ph.cell);
        hit.SetView(ph.view);
        hit.SetTNS(ph.tns, ph.goodTiming);
        hits->push_back(hit);
      }
      entry.put("evthits", "", "Sim", std::move(hits));
    }
  }
  job.run();
  if (summary) {
    std::ostringstream os;
    job.processor().printSummary(os);  // with the per-module times
    *summary = os.str();
  }
  return path;
}

}  // namespace chktest

DEFINE_ART_MODULE(chktest::TruthEventFill)
DEFINE_ART_MODULE(chktest::ClusterFill)
DEFINE_ART_MODULE(chktest::TruthRebuild)
