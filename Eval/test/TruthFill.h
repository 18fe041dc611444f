// What the trigger truth-check tests and benchmark feed the back-tracker with: a fill module that
// puts one interaction owning every particle and the deposit lists under its own label, the module
// that rebuilds the back-tracker from them, and the raw trigger whose start the checks take as
// their time base.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RawData/RawTrigger.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace evatest {

/// The raw trigger's start in TDC ticks: low bits non-zero, as the simulation gives.
constexpr uint64_t kTrigger = (3ull << 32) + 12345;
/// One TDC tick, ns.
constexpr double kTick = 15.625;

/// Base of the fill modules: declares the truth products, and PutTruth() stores one event's.
class TruthFillBase : public art::EDProducer {
protected:
  TruthFillBase()
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<art::Assns<sim::Particle, simb::MCTruth>>();
    produces<std::vector<sim::FLSHitList>>();
  }

  /// Puts one (empty) interaction, the particles each associated with it, and the deposit lists.
  void PutTruth(art::Event& e, std::unique_ptr<std::vector<sim::Particle>> particles,
                std::unique_ptr<std::vector<sim::FLSHitList>> lists) const
  {
    const art::PtrMaker<simb::MCTruth> truthPtr(e, *this);
    const art::PtrMaker<sim::Particle> partPtr(e, *this);
    auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
    for (std::size_t p = 0; p < particles->size(); ++p) assns->addSingle(partPtr(p), truthPtr(0));
    e.put(std::make_unique<std::vector<simb::MCTruth>>(1));
    e.put(std::move(particles));
    e.put(std::move(assns));
    e.put(std::move(lists));
  }
};

/// Rebuilds the back-tracker from the truth the fill module of the same path put.
class TruthRebuild : public art::EDProducer {
public:
  explicit TruthRebuild(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override { art::ServiceHandle<cheat::BackTracker>()->Rebuild(e); }
};

/// Puts the raw trigger starting at kTrigger under ("daq", "", "Sim") of a test event.
inline void PutRawTrigger(art::test::TestEntry& ev)
{
  std::vector<rawdata::RawTrigger> t(1);
  t[0].fTriggerTimingMarker_TimeStart = kTrigger;
  ev.put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawTrigger>>(t));
}

}  // namespace evatest
