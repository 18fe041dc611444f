// A reduced copy of the generator truth: only the interactions that left a stored particle in the
// transport output, with their flux and generator records (associations name the generator's
// own records). Events with more than one truth collection are refused: their products would
// collide under one label.
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Simulation/Particle.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace g4ox {

class TruthSlim : public art::EDProducer {
public:
  explicit TruthSlim(fhicl::ParameterSet const& pset);
  ~TruthSlim() override;
  void produce(art::Event& evt) override;

private:
  std::chrono::steady_clock::time_point fStart;
  std::string fTruthLabel;
  std::string fGeantLabel;
};

TruthSlim::TruthSlim(fhicl::ParameterSet const& pset)
    : fStart(std::chrono::steady_clock::now()),
      fTruthLabel(pset.get<std::string>("TruthLabel")),
      fGeantLabel(pset.get<std::string>("GeantLabel")) {
  produces<std::vector<simb::MCTruth>>();
  produces<std::vector<simb::MCFlux>>();
  produces<std::vector<simb::GTruth>>();
  produces<art::Assns<simb::MCTruth, simb::MCFlux>>();
  produces<art::Assns<simb::MCTruth, simb::GTruth>>();
}

TruthSlim::~TruthSlim() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
  mf::LogVerbatim("TruthSlim") << "real time to run truth slimming: " << seconds;
}

void TruthSlim::produce(art::Event& evt) {
  auto particles = evt.getValidHandle<std::vector<sim::Particle>>(fGeantLabel);
  art::FindManyP<simb::MCTruth> fmt(particles, evt, fGeantLabel);
  std::set<art::Ptr<simb::MCTruth>> touched;
  for (size_t i = 0; i < particles->size(); ++i)
    for (const art::Ptr<simb::MCTruth>& p : fmt.at(i)) touched.insert(p);

  std::vector<art::Handle<std::vector<simb::MCTruth>>> mclists;
  evt.getManyByType(mclists);
  if (mclists.size() > 1) {
    cet::exception e("TruthSlim");
    e << "the event holds " << mclists.size() << " truth collections (";
    for (size_t c = 0; c < mclists.size(); ++c)
      e << (c ? ", " : "") << mclists[c].provenance()->moduleLabel() << ":" << mclists[c].provenance()->processName();
    e << "); slimming supports exactly one\n";
    throw e;
  }
  for (const auto& mclist : mclists) {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    auto fluxes = std::make_unique<std::vector<simb::MCFlux>>();
    auto gtruths = std::make_unique<std::vector<simb::GTruth>>();
    auto tf = std::make_unique<art::Assns<simb::MCTruth, simb::MCFlux>>();
    auto tg = std::make_unique<art::Assns<simb::MCTruth, simb::GTruth>>();
    art::FindManyP<simb::MCFlux> fmf(mclist, evt, fTruthLabel);
    art::FindManyP<simb::GTruth> fmg(mclist, evt, fTruthLabel);
    for (size_t i = 0; i < mclist->size(); ++i) {
      const art::Ptr<simb::MCTruth> ptr(mclist, i);
      if (!touched.count(ptr)) continue;
      truths->push_back((*mclist)[i]);
      for (const art::Ptr<simb::MCFlux>& f : fmf.at(i)) {
        fluxes->push_back(*f);
        util::CreateAssn(*this, evt, *truths, f, *tf);
      }
      for (const art::Ptr<simb::GTruth>& g : fmg.at(i)) {
        gtruths->push_back(*g);
        util::CreateAssn(*this, evt, *truths, g, *tg);
      }
    }
    evt.put(std::move(truths));
    evt.put(std::move(fluxes));
    evt.put(std::move(gtruths));
    evt.put(std::move(tf));
    evt.put(std::move(tg));
  }
}

}  // namespace g4ox

DEFINE_ART_MODULE(g4ox::TruthSlim)
