// Test support: counts what the checkout analyzers of a job read (events, interactions, deposit
// lists and deposits, digits, hits, slices) and writes them as JSON at the end of the job, for
// the histogram-file check to compare entry counts against. It also requires the example
// producer's list to equal the digits' pulse heights in order.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace mcchktest {

class CheckoutCounts : public art::EDAnalyzer {
public:
  explicit CheckoutCounts(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fOutputFile(p.get<std::string>("OutputFile")),
      fDemoLabel(p.get<std::string>("DemoLabel", "demo")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fCountCosmicParticles(p.get<bool>("CountCosmicParticles", false)),
      fCountPiZeroDecays(p.get<bool>("CountPiZeroDecays", false))
  {}
  void analyze(const art::Event& evt) override
  {
    ++fEvents;
    if (fCountPiZeroDecays) {
      // A primary neutral pion whose particles of that mother are exactly two photons, found by
      // the daughters' mother ids rather than the pion's own daughter list.
      art::ServiceHandle<cheat::BackTracker> bt;
      const sim::ParticleNavigator& nav = bt->ParticleNavigator();
      bool twoPhotons = false;
      for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
        const sim::Particle* pi0 = nav.Primary(i);
        if (!pi0 || pi0->PdgCode() != 111) continue;
        int photons = 0, others = 0;
        for (const auto& [id, particle] : nav)
          if (particle->Mother() == pi0->TrackId()) ++(particle->PdgCode() == 22 ? photons : others);
        twoPhotons = twoPhotons || (photons == 2 && others == 0);
      }
      if (twoPhotons) ++fTwoPhotonPiZeros;
    }
    if (fCountCosmicParticles) {
      // The cosmic-ray study's tree takes every muon, photon and electron with deposits.
      art::ServiceHandle<cheat::BackTracker> bt;
      for (const auto& [id, particle] : bt->ParticleNavigator()) {
        const int code = std::abs(particle->PdgCode());
        if ((code == 11 || code == 13 || code == 22) && !bt->ParticleToFLSHit(particle->TrackId()).empty())
          ++fCosmicParticles;
      }
    }
    art::Handle<std::vector<simb::MCTruth>> truths;
    if (evt.getByLabel("generator", truths)) fInteractions += truths->size();
    art::Handle<std::vector<sim::FLSHitList>> lists;
    if (evt.getByLabel("geantgen", lists)) {
      fLists += lists->size();
      for (const auto& l : *lists) fDeposits += l.fHits.size();
    }
    art::Handle<std::vector<rb::CellHit>> hits;
    if (evt.getByLabel("calhit", hits)) fHits += hits->size();
    art::Handle<std::vector<rb::Cluster>> slices;
    if (evt.getByLabel(fSliceLabel, slices)) fSlices += slices->size();
    art::Handle<std::vector<rawdata::RawDigit>> digits;
    if (evt.getByLabel("daq", digits)) {
      fDigits += digits->size();
      art::Handle<std::vector<int>> adcs;
      if (!fDemoLabel.empty() && evt.getByLabel(fDemoLabel, adcs)) {
        bool same = adcs->size() == digits->size();
        for (std::size_t i = 0; same && i < digits->size(); ++i) same = (*adcs)[i] == (*digits)[i].ADC();
        if (!same)
          throw cet::exception("CheckoutCounts") << "event " << evt.event() << ": the list under \"" << fDemoLabel
                                                 << "\" is not the digits' ADC values in order";
        ++fDemoEventsChecked;
      }
    }
  }
  void endJob() override
  {
    std::ofstream out(fOutputFile);
    out << "{\"events\": " << fEvents << ", \"interactions\": " << fInteractions << ", \"depositLists\": " << fLists
        << ", \"deposits\": " << fDeposits << ", \"digits\": " << fDigits << ", \"hits\": " << fHits
        << ", \"slices\": " << fSlices << ", \"demoEvents\": " << fDemoEventsChecked << ", \"cosmicParticles\": " << fCosmicParticles
        << ", \"twoPhotonPiZeros\": " << fTwoPhotonPiZeros << "}\n";
    if (!out) throw cet::exception("CheckoutCounts") << "cannot write \"" << fOutputFile << "\"";
  }

private:
  std::string fOutputFile, fDemoLabel, fSliceLabel;
  bool fCountCosmicParticles, fCountPiZeroDecays;
  long fEvents = 0, fInteractions = 0, fLists = 0, fDeposits = 0, fDigits = 0, fHits = 0, fSlices = 0,
       fDemoEventsChecked = 0, fCosmicParticles = 0, fTwoPhotonPiZeros = 0;
};

}  // namespace mcchktest

DEFINE_ART_MODULE(mcchktest::CheckoutCounts)
