// Test analyzer: finds each slice's input, list and indices through the associations and
// compares every field with LemRecordValues.h, and the run's library summary; throws naming the
// first difference.
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/MatchList.h"
#include "LEM/test/plugins/LemRecordValues.h"
#include "RecoBase/Cluster.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemRecordCheck : public art::EDAnalyzer {
 public:
  explicit LemRecordCheck(const fhicl::ParameterSet& p) : EDAnalyzer(p), fLabel(p.get<std::string>("Label")) {}
  void beginRun(const art::Run& run) override {
    Require(SameSummary(*run.getValidHandle<lem::LibrarySummary>(fLabel), RunSummary()), "library summary", 0);
  }
  void analyze(const art::Event& evt) override {
    const int e = int(evt.event());
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fLabel);
    Require(slices->size() == 2, "slice count", e);
    const art::FindOneP<lem::LEMInput> fi(slices, evt, fLabel);
    const art::FindOneP<lem::MatchList> fl(slices, evt, fLabel);
    const art::FindOneP<lem::MatchIndices> fx(slices, evt, fLabel);
    const auto images = evt.getValidHandle<std::vector<lem::EventSummary>>(fLabel);
    for (int s = 0; s < 2; ++s) {
      Require(fi.at(size_t(s)) && SameInput(*fi.at(size_t(s)), Input(e, s)), "matching input", e);
      Require(fl.at(size_t(s)) && SameList(*fl.at(size_t(s)), List(e, s)), "match list", e);
      Require(fx.at(size_t(s)) && SameIndices(*fx.at(size_t(s)), Indices(e, s)), "match indices", e);
      Require(SameImage((*images)[size_t(s)], Image(e, s)), "image summary", e);
    }
    const auto hits = evt.getValidHandle<std::vector<lem::LiteHit>>(fLabel);
    Require(hits->size() == Input(e, 1).hits.size(), "hit vector", e);
    for (size_t k = 0; k < hits->size(); ++k) Require(SameHit((*hits)[k], Input(e, 1).hits[k]), "hit vector", e);
    const auto stored = evt.getValidHandle<std::vector<lem::MatchSummary>>(fLabel);
    Require(stored->size() == List(e, 0).matches.size(), "match vector", e);
    for (size_t k = 0; k < stored->size(); ++k) Require(SameMatch((*stored)[k], List(e, 0).matches[k]), "match vector", e);
    ++fEvents;
  }
  void endJob() override { Require(fEvents > 0, "events seen", 0); }

 private:
  static void Require(bool ok, const char* what, int e) {
    if (!ok) throw cet::exception("LemRecordCheck") << what << " differs in event " << e;
  }
  std::string fLabel;
  int fEvents = 0;
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemRecordCheck)
