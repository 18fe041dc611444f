// Checking analyzer of the transport output: per event the interactions, stored particles,
// deposit lists, deposits and energy sums, and the truth invariants later stages rely on (every
// deposit names a stored particle or -999; every mother is 0 or a stored particle of the same
// interaction; every particle has exactly one interaction). A broken invariant stops the job.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace g4ox {

class SimulationCheck : public art::EDAnalyzer {
public:
  explicit SimulationCheck(fhicl::ParameterSet const& pset)
      : fGeantLabel(pset.get<std::string>("GeantLabel", "geantgen")),
        fMinEvents(pset.get<int>("MinEvents", 1)) {}
  void analyze(art::Event const& e) override;
  void endJob() override;

private:
  std::string fGeantLabel;
  int fMinEvents;
  int fEvents = 0;
  long fParticles = 0, fDeposits = 0;
  double fEnergy = 0;
};

void SimulationCheck::analyze(art::Event const& e) {
  auto parts = e.getValidHandle<std::vector<sim::Particle>>(fGeantLabel);
  auto lists = e.getValidHandle<std::vector<sim::FLSHitList>>(fGeantLabel);
  art::FindOneP<simb::MCTruth> fo(parts, e, fGeantLabel);
  std::map<int, std::pair<art::ProductID, size_t>> interactionOf;
  for (size_t i = 0; i < parts->size(); ++i) {
    const art::Ptr<simb::MCTruth> t = fo.at(i);
    if (t.isNull() || !t.get())
      throw cet::exception("SimulationCheck") << "event " << e.event() << ": particle " << (*parts)[i].TrackId()
                                              << " has no interaction\n";
    if (!interactionOf.emplace((*parts)[i].TrackId(), std::make_pair(t.id(), t.key())).second)
      throw cet::exception("SimulationCheck") << "event " << e.event() << ": track id " << (*parts)[i].TrackId()
                                              << " stored twice\n";
  }
  for (const sim::Particle& p : *parts) {
    if (p.Mother() == 0) continue;
    auto m = interactionOf.find(p.Mother());
    if (m == interactionOf.end() || m->second != interactionOf[p.TrackId()])
      throw cet::exception("SimulationCheck") << "event " << e.event() << ": mother " << p.Mother() << " of "
                                              << p.TrackId() << " is not a stored particle of its interaction\n";
  }
  long deposits = 0;
  double energy = 0;
  for (const sim::FLSHitList& l : *lists)
    for (const sim::FLSHit& h : l.fHits) {
      if (h.GetTrackID() != -999 && !interactionOf.count(h.GetTrackID()))
        throw cet::exception("SimulationCheck") << "event " << e.event() << ": deposit of unknown track "
                                                << h.GetTrackID() << "\n";
      ++deposits;
      energy += h.GetEdep();
    }
  std::cout << "SimulationCheck event " << e.event() << ": " << lists->size() << " deposit lists, " << parts->size()
            << " particles, " << deposits << " deposits, " << energy << " GeV\n";
  ++fEvents;
  fParticles += static_cast<long>(parts->size());
  fDeposits += deposits;
  fEnergy += energy;
}

void SimulationCheck::endJob() {
  std::cout << "SimulationCheck: " << fEvents << " events, " << fParticles << " particles, " << fDeposits
            << " deposits, " << fEnergy << " GeV deposited\n";
  if (fEvents < fMinEvents)
    throw cet::exception("SimulationCheck") << "only " << fEvents << " events checked, " << fMinEvents << " expected\n";
}

}  // namespace g4ox

DEFINE_ART_MODULE(g4ox::SimulationCheck)
