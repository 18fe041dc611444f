// Concatenates the transport output of a primary and a secondary sample: deposit lists and
// stored particles, the secondary track ids renumbered above the primary ones, and every
// particle associated with its interaction in the merged truth list (made in a later process
// under the primary generator's label). Diagnostics are written to standard output.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "OnyxSimMixer/func/MergeTransport.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace MergeG4Collections {

class MergeG4Collections : public art::EDProducer {
public:
  explicit MergeG4Collections(fhicl::ParameterSet const& pset);
  void produce(art::Event& evt) override;

private:
  std::string fFirstGenCollection, fFirstGenProcessLabel, fFirstG4Collection, fSecondCollection, fThirdCollection;
  int fIsFirstCollectionCosmic;
};

MergeG4Collections::MergeG4Collections(fhicl::ParameterSet const& pset)
    : fFirstGenCollection(pset.get<std::string>("FirstGenCollection")),
      fFirstGenProcessLabel(pset.get<std::string>("FirstGenProcessLabel")),
      fFirstG4Collection(pset.get<std::string>("FirstG4Collection")),
      fSecondCollection(pset.get<std::string>("SecondCollection")),
      fThirdCollection(pset.get<std::string>("ThirdCollection")),
      fIsFirstCollectionCosmic(pset.get<int>("IsFirstCollectionCosmic")) {
  produces<std::vector<sim::FLSHitList>>();
  produces<std::vector<sim::Particle>>();
  produces<art::Assns<sim::Particle, simb::MCTruth>>();
}

void MergeG4Collections::produce(art::Event& evt) {
  auto merged = evt.getValidHandle<std::vector<simb::MCTruth>>(
      art::InputTag(fFirstGenCollection, "", fThirdCollection));
  auto primary = evt.getValidHandle<std::vector<simb::MCTruth>>(
      art::InputTag(fFirstGenCollection, "", fFirstGenProcessLabel));
  auto pf = evt.getValidHandle<std::vector<sim::FLSHitList>>(fFirstG4Collection);
  auto pp = evt.getValidHandle<std::vector<sim::Particle>>(fFirstG4Collection);
  auto sf = evt.getValidHandle<std::vector<sim::FLSHitList>>(fSecondCollection);
  auto sp = evt.getValidHandle<std::vector<sim::Particle>>(fSecondCollection);
  auto s = evt.getValidHandle<std::vector<simb::MCTruth>>(fSecondCollection);

  mix::TransportInput in;
  in.merged = merged.product();
  in.primaryTruths = primary->size();
  in.primaryLists = pf.product();
  in.primaryParticles = pp.product();
  in.primaryIsCosmic = fIsFirstCollectionCosmic != 0;
  in.secondaryTruths = s->size();
  in.secondaryLists = sf.product();
  in.secondaryParticles = sp.product();
  if (!in.primaryIsCosmic) {
    art::FindOneP<simb::MCTruth> fo(pp, evt, fFirstG4Collection);
    for (size_t i = 0; i < pp->size(); ++i) {
      const art::Ptr<simb::MCTruth> t = fo.at(i);
      in.primaryTruthOf.push_back(t.isNonnull() ? t.get() : nullptr);
    }
  }
  mix::TransportOutput out = mix::MergeTransport(in, std::cout);

  auto lists = std::make_unique<std::vector<sim::FLSHitList>>(std::move(out.lists));
  auto particles = std::make_unique<std::vector<sim::Particle>>(std::move(out.particles));
  auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
  for (size_t i = 0; i < particles->size(); ++i)
    if (out.truthIndex[i] >= 0)
      util::CreateAssn(*this, evt, *particles, art::Ptr<simb::MCTruth>(merged, out.truthIndex[i]), *assns, i);
  evt.put(std::move(lists));
  evt.put(std::move(particles));
  evt.put(std::move(assns));
}

}  // namespace MergeG4Collections

DEFINE_ART_MODULE(MergeG4Collections::MergeG4Collections)
