// The timing-fit producer: one timing fit per track of one collection, in track order, each
// result associated with its track (result i belongs to track i).
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Track.h"
#include "TimingFit/TimingFitAlg.h"
#include "TimingFit/TimingFitResult.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace tf {

class TimingFit : public art::EDProducer {
public:
  explicit TimingFit(fhicl::ParameterSet const& pset)
  {
    reconfigure(pset);
    produces<std::vector<tf::TimingFitResult>>();
    produces<art::Assns<tf::TimingFitResult, rb::Track>>();
  }
  ~TimingFit() override = default;

  void reconfigure(fhicl::ParameterSet const& pset) { fTrackLabel = pset.get<std::string>("TrackLabel"); }

  void produce(art::Event& evt) override
  {
    auto results = std::make_unique<std::vector<tf::TimingFitResult>>();
    auto assns = std::make_unique<art::Assns<tf::TimingFitResult, rb::Track>>();
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
    results->reserve(tracks->size());
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      const art::Ptr<rb::Track> track(tracks, i);
      results->push_back(fTimingFitAlg.HoughFit(track.get()));
      util::CreateAssn(*this, evt, *results, track, *assns);
    }
    evt.put(std::move(results));
    evt.put(std::move(assns));
  }

private:
  tf::TimingFitAlg fTimingFitAlg;
  std::string fTrackLabel;
};

}  // namespace tf

DEFINE_ART_MODULE(tf::TimingFit)
