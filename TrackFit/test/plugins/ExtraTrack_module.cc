// Copies the tracks of "TrackLabel" with their slice associations and adds one more: a copy of
// the first track, associated with the same slice (a study of more tracks than true muons).
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "fhiclcpp/ParameterSet.h"

namespace trktest {

class ExtraTrack : public art::EDProducer {
public:
  explicit ExtraTrack(const fhicl::ParameterSet& p) : fLabel(p.get<std::string>("TrackLabel"))
  {
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }
  void produce(art::Event& evt) override
  {
    auto in = evt.getValidHandle<std::vector<rb::Track>>(fLabel);
    const art::FindOneP<rb::Cluster> slices(in, evt, fLabel);
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    for (std::size_t i = 0; i <= in->size() && !in->empty(); ++i) {
      const std::size_t k = i < in->size() ? i : 0;
      tracks->push_back((*in)[k]);
      util::CreateAssn(*this, evt, *tracks, slices.at(k), *assns);
    }
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

private:
  std::string fLabel;
};

}  // namespace trktest

DEFINE_ART_MODULE(trktest::ExtraTrack)
