// Runs one track algorithm of the shared track library on every non-noise slice and puts the
// tracks it finds, each associated with its slice. Under the label "cosmictrack" with the cosmic
// algorithm it makes the cosmic tracks that later stages read by that fixed label.
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TrackFit/TrackAlg.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace trk {

class TrackAlgRunner : public art::EDProducer {
public:
  explicit TrackAlgRunner(fhicl::ParameterSet const& pset)
  {
    reconfigure(pset);
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }
  ~TrackAlgRunner() override = default;

  void reconfigure(fhicl::ParameterSet const& pset)
  {
    fSliceLabel = pset.get<std::string>("SliceLabel");
    fAlg = MakeTrackAlg(pset.get<std::string>("Algorithm"), pset.get<fhicl::ParameterSet>("AlgParameters"));
  }

  void produce(art::Event& evt) override
  {
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const art::Ptr<rb::Cluster> slice(slices, i);
      if (slice->IsNoise()) continue;
      for (rb::Track& t : fAlg->MakeTrack(slice.get())) {
        tracks->push_back(std::move(t));
        util::CreateAssn(*this, evt, *tracks, slice, *assns);
      }
    }
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

private:
  std::string fSliceLabel;
  std::unique_ptr<TrackAlg> fAlg;
};

}  // namespace trk

DEFINE_ART_MODULE(trk::TrackAlgRunner)
