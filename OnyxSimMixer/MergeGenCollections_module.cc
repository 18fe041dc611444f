// Concatenates the generator truth of two samples sitting in one event under different labels:
// interactions, flux and generator records, pairing records with interactions by position.
#include <memory>
#include <string>
#include <vector>

#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace MergeGenCollections {

class MergeGenCollections : public art::EDProducer {
public:
  explicit MergeGenCollections(fhicl::ParameterSet const& pset);
  void produce(art::Event& evt) override;

private:
  struct Out {
    std::vector<simb::MCTruth>& truths;
    std::vector<simb::MCFlux>& fluxes;
    std::vector<simb::GTruth>& gtruths;
    art::Assns<simb::MCTruth, simb::MCFlux>& tf;
    art::Assns<simb::MCTruth, simb::GTruth>& tg;
  };
  void Append(art::Event& evt, const std::string& label, bool cosmic, Out& out);

  std::string fFirstGenCollection, fFirstG4Collection, fSecondCollection;
  int fIsFirstCollectionCosmic, fIsSecondCollectionCosmic;
};

MergeGenCollections::MergeGenCollections(fhicl::ParameterSet const& pset)
    : fFirstGenCollection(pset.get<std::string>("FirstGenCollection")),
      fFirstG4Collection(pset.get<std::string>("FirstG4Collection")),
      fSecondCollection(pset.get<std::string>("SecondCollection")),
      fIsFirstCollectionCosmic(pset.get<int>("IsFirstCollectionCosmic")),
      fIsSecondCollectionCosmic(pset.get<int>("IsSecondCollectionCosmic")) {
  produces<std::vector<simb::MCTruth>>();
  produces<std::vector<simb::MCFlux>>();
  produces<std::vector<simb::GTruth>>();
  produces<art::Assns<simb::MCTruth, simb::MCFlux>>();
  produces<art::Assns<simb::MCTruth, simb::GTruth>>();
}

void MergeGenCollections::Append(art::Event& evt, const std::string& label, bool cosmic, Out& out) {
  auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(label);
  const std::vector<simb::MCFlux>* fluxes = nullptr;
  const std::vector<simb::GTruth>* gtruths = nullptr;
  if (!cosmic) {
    fluxes = evt.getValidHandle<std::vector<simb::MCFlux>>(label).product();
    gtruths = evt.getValidHandle<std::vector<simb::GTruth>>(label).product();
  }
  for (size_t i = 0; i < truths->size(); ++i) {
    out.truths.push_back((*truths)[i]);
    if (cosmic || i >= fluxes->size() || i >= gtruths->size()) continue;
    out.fluxes.push_back((*fluxes)[i]);
    out.gtruths.push_back((*gtruths)[i]);
    util::CreateAssn(*this, evt, out.truths, out.fluxes, out.tf, out.fluxes.size() - 1, out.fluxes.size());
    util::CreateAssn(*this, evt, out.truths, out.gtruths, out.tg, out.gtruths.size() - 1, out.gtruths.size());
  }
}

void MergeGenCollections::produce(art::Event& evt) {
  auto truths = std::make_unique<std::vector<simb::MCTruth>>();
  auto fluxes = std::make_unique<std::vector<simb::MCFlux>>();
  auto gtruths = std::make_unique<std::vector<simb::GTruth>>();
  auto tf = std::make_unique<art::Assns<simb::MCTruth, simb::MCFlux>>();
  auto tg = std::make_unique<art::Assns<simb::MCTruth, simb::GTruth>>();
  Out out{*truths, *fluxes, *gtruths, *tf, *tg};
  Append(evt, fFirstGenCollection, fIsFirstCollectionCosmic != 0, out);
  Append(evt, fSecondCollection, fIsSecondCollectionCosmic != 0, out);
  evt.put(std::move(truths));
  evt.put(std::move(fluxes));
  evt.put(std::move(gtruths));
  evt.put(std::move(tf));
  evt.put(std::move(tg));
}

}  // namespace MergeGenCollections

DEFINE_ART_MODULE(MergeGenCollections::MergeGenCollections)
