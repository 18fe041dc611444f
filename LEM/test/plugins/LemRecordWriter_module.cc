// Test producer: two slices per event, each with a matching input, a match list and match
// indices associated with it, vectors of image summaries, hits and stored matches, and the
// library summary of the run.
// Every value follows from the event number (LemRecordValues.h), so a checker can recompute it.
#include <memory>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/MatchList.h"
#include "LEM/test/plugins/LemRecordValues.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemRecordWriter : public art::EDProducer {
 public:
  explicit LemRecordWriter(const fhicl::ParameterSet& p) : EDProducer(p) {
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<lem::LEMInput>>();
    produces<std::vector<lem::MatchList>>();
    produces<std::vector<lem::MatchIndices>>();
    produces<std::vector<lem::EventSummary>>();
    produces<std::vector<lem::LiteHit>>();
    produces<std::vector<lem::MatchSummary>>();
    produces<art::Assns<lem::LEMInput, rb::Cluster>>();
    produces<art::Assns<lem::MatchList, rb::Cluster>>();
    produces<art::Assns<lem::MatchIndices, rb::Cluster>>();
    produces<lem::LibrarySummary, art::InRun>();
  }
  void beginRun(art::Run& run) override { run.put(std::make_unique<lem::LibrarySummary>(RunSummary())); }
  void produce(art::Event& evt) override {
    const int e = int(evt.event());
    auto slices = std::make_unique<std::vector<rb::Cluster>>(2);
    auto inputs = std::make_unique<std::vector<lem::LEMInput>>();
    auto lists = std::make_unique<std::vector<lem::MatchList>>();
    auto indices = std::make_unique<std::vector<lem::MatchIndices>>();
    auto images = std::make_unique<std::vector<lem::EventSummary>>();
    auto ia = std::make_unique<art::Assns<lem::LEMInput, rb::Cluster>>();
    auto la = std::make_unique<art::Assns<lem::MatchList, rb::Cluster>>();
    auto xa = std::make_unique<art::Assns<lem::MatchIndices, rb::Cluster>>();
    const art::ProductID sliceId = getProductID<std::vector<rb::Cluster>>(evt);
    for (int s = 0; s < 2; ++s) {
      const art::Ptr<rb::Cluster> slice(sliceId, &(*slices)[size_t(s)], size_t(s));
      inputs->push_back(Input(e, s));
      util::CreateAssn(*this, evt, *inputs, slice, *ia);
      lists->push_back(List(e, s));
      util::CreateAssn(*this, evt, *lists, slice, *la);
      indices->push_back(Indices(e, s));
      util::CreateAssn(*this, evt, *indices, slice, *xa);
      images->push_back(Image(e, s));
    }
    evt.put(std::move(slices));
    evt.put(std::move(inputs));
    evt.put(std::move(lists));
    evt.put(std::move(indices));
    evt.put(std::move(images));
    evt.put(std::make_unique<std::vector<lem::LiteHit>>(Input(e, 1).hits));
    evt.put(std::make_unique<std::vector<lem::MatchSummary>>(List(e, 0).matches));
    evt.put(std::move(ia));
    evt.put(std::move(la));
    evt.put(std::move(xa));
  }
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemRecordWriter)
