// The shower-identification records: per slice that is neither noise nor filtered and has a
// vertex, one slid::ShowerLID per reclustered shower (likelihoods, differences, shape variables,
// energies, two network outputs) associated with its slice and its shower, and one slid::EventLID
// carrying the values of the slice's leading (most energetic) shower, associated with the slice.
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/LIDAssembly.h"
#include "ShowerLID/NuEEnergyAlg.h"
#include "ShowerLID/ParticleIDAlg.h"
#include "ShowerLID/ShowerLID.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace slid {

// Setup has two stages: the constructor reads the labels and declares the products, and beginRun
// builds the calculators, which need the geometry. produce depends on both and dereferences the
// calculators without a check.
class ShowerLIDAssembler : public art::EDProducer {
public:
  explicit ShowerLIDAssembler(const fhicl::ParameterSet& p);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;
  void endJob() override;

private:
  fhicl::ParameterSet fPSet;
  std::string fSliceLabel, fShowerLabel, fVertexLabel;
  // fParticleIDAlg is given a raw pointer to this object. Members are destroyed in reverse order
  // of declaration, so keeping this one first makes it outlive its user.
  std::unique_ptr<NuEEnergyAlg> fNuEEnergyAlg;
  std::unique_ptr<ParticleIDAlg> fParticleIDAlg;
  std::unique_ptr<LIDNetworks> fNetworks;
  long fNSlices = 0, fNShowers = 0;
};

ShowerLIDAssembler::ShowerLIDAssembler(const fhicl::ParameterSet& p)
  : fPSet(p),
    fSliceLabel(p.get<std::string>("SliceLabel")),
    fShowerLabel(p.get<std::string>("ShowerLabel")),
    fVertexLabel(p.get<std::string>("VertexLabel"))
{
  // Read now so a missing key is named at configuration.
  p.get<fhicl::ParameterSet>("NuEEnergyAlgPSet");
  p.get<std::string>("LibraryPath");
  p.get<std::string>("WeightsShape");
  p.get<std::string>("WeightsShapeE");
  // These five declarations must match the five put calls at the end of produce, since art refuses
  // a product that was not declared.
  produces<std::vector<ShowerLID>>();
  produces<art::Assns<ShowerLID, rb::Cluster>>();
  produces<art::Assns<ShowerLID, rb::Shower>>();
  produces<std::vector<EventLID>>();
  produces<art::Assns<EventLID, rb::Cluster>>();
}

void ShowerLIDAssembler::beginRun(art::Run&)
{
  // Builds everything in the first run only. Later runs go on with the same objects, including the
  // detector id taken from the geometry at that time.
  if (fParticleIDAlg) return;
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  fNuEEnergyAlg = std::make_unique<NuEEnergyAlg>(fPSet.get<fhicl::ParameterSet>("NuEEnergyAlgPSet"));
  fParticleIDAlg = std::make_unique<ParticleIDAlg>(fPSet, geom.DetId(), fNuEEnergyAlg.get(), true, geom);
  fNetworks = std::make_unique<LIDNetworks>(fPSet.get<std::string>("LibraryPath"), fPSet.get<std::string>("WeightsShape"),
                                            fPSet.get<std::string>("WeightsShapeE"));
}

// Fills five products side by side and stores them all in every event, even when they are empty.
// If either finder is not valid the slices are passed over and the empty products are still put.
void ShowerLIDAssembler::produce(art::Event& evt)
{
  auto lids = std::make_unique<std::vector<ShowerLID>>();
  auto lidToSlice = std::make_unique<art::Assns<ShowerLID, rb::Cluster>>();
  auto lidToShower = std::make_unique<art::Assns<ShowerLID, rb::Shower>>();
  auto events = std::make_unique<std::vector<EventLID>>();
  auto eventToSlice = std::make_unique<art::Assns<EventLID, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(art::InputTag(fSliceLabel), slices);
  if (!slices.isValid())
    throw cet::exception("ShowerLIDAssembler") << "no slice collection under \"" << fSliceLabel << "\"\n";
  const art::FindManyP<rb::Shower> showerFinder(slices, evt, art::InputTag(fShowerLabel));
  const art::FindManyP<rb::Vertex> vertexFinder(slices, evt, art::InputTag(fVertexLabel));
  const TVector3 beamDir = art::ServiceHandle<geo::Geometry>()->TarnBeamDirection();

  if (showerFinder.isValid() && vertexFinder.isValid()) {
    for (std::size_t is = 0; is < slices->size(); ++is) {
      const rb::Cluster& slice = (*slices)[is];
      if (slice.IsNoise() || rb::IsFiltered(evt, slices, int(is))) continue;
      const auto vertices = vertexFinder.at(is);
      if (vertices.empty()) continue;
      const std::vector<art::Ptr<rb::Shower>> showers = showerFinder.at(is);
      // A slice without showers gets no event record either, which also guarantees that the search
      // for the leading shower below has at least one candidate.
      if (showers.empty()) continue;
      ++fNSlices;
      ParticleIDAlg::ShowerCol col;
      // Keeps the order of showers, so index i names the same shower in both lists. The pointers
      // are not owned and stay usable while showers lives.
      for (const auto& s : showers) col.push_back(s.get());

      const art::Ptr<rb::Cluster> slicePtr(slices, is);
      // lids runs on across slices, so this marks where the current slice begins. After a slice
      // with two showers, one with three starts at 2 and fills 2 to 4.
      const std::size_t first = lids->size();
      for (unsigned int i = 0; i < col.size(); ++i) {
        ShowerLID lid =
            AssembleShowerLID(*fParticleIDAlg, *fNuEEnergyAlg, col, i, *vertices.front(), slice, evt.id(), beamDir);
        // The networks read their inputs from the record, so it has to be assembled first. The
        // flag chooses the one with the energy inputs.
        lid.SetVal(fNetworks->Evaluate(lid, false));
        lid.SetValueWithE(static_cast<float>(fNetworks->Evaluate(lid, true)));
        lids->push_back(std::move(lid));
        // The record is pushed before this call, which gets the whole vector and no index and so
        // relies on the new record being the last one.
        util::CreateAssn(*this, evt, *lids, slicePtr, *lidToSlice);
        util::CreateAssn(*this, evt, *lids, showers[i], *lidToShower);
        ++fNShowers;
      }
      // The leading shower: the largest energy, the first on ties.
      std::size_t lead = first;
      // The strict comparison keeps the earlier shower on equal energies: 1.2, 2.0 and 2.0 select
      // the second.
      for (std::size_t k = first + 1; k < lids->size(); ++k)
        if ((*lids)[k].ShowerEnergy() > (*lids)[lead].ShowerEnergy()) lead = k;
      events->emplace_back(11, (*lids)[lead].Value(), (*lids)[lead].ValueWithE());
      util::CreateAssn(*this, evt, *events, slicePtr, *eventToSlice);
    }
  }
  // Stored only after the last association is made, because the moves leave the local pointers
  // empty.
  evt.put(std::move(lids));
  evt.put(std::move(lidToSlice));
  evt.put(std::move(lidToShower));
  evt.put(std::move(events));
  evt.put(std::move(eventToSlice));
}

void ShowerLIDAssembler::endJob()
{
  mf::LogInfo("ShowerLIDAssembler") << "ShowerLIDAssembler: " << fNSlices << " slices, " << fNShowers
                                    << " shower records\n";
}

}  // namespace slid

DEFINE_ART_MODULE(slid::ShowerLIDAssembler)
