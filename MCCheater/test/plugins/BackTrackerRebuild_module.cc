// Test producer: rebuilds the back-tracking maps from what the event holds now, as the readout
// simulation does in a job that simulates and reconstructs in one pass. It puts nothing.
#include "MCCheater/BackTracker.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace cheattest {

class BackTrackerRebuild : public art::EDProducer {
public:
  explicit BackTrackerRebuild(const fhicl::ParameterSet&) {}
  void produce(art::Event& evt) override { art::ServiceHandle<cheat::BackTracker>()->Rebuild(evt); }
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::BackTrackerRebuild)
