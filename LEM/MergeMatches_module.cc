// lem::MergeMatches: the match lists of several matching jobs, each over one part of a split
// library and the same slices, joined into one list of the 1001 best matches per slice; the
// histograms of the part with the best match, the first part's channels, and at the start of each
// run the sum of the parts' library summaries.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "LEM/MatchMerge.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/MatchList.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"

#include "TH2F.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace lem {

namespace {

void Require(bool ok, const char* cond, const art::Event& evt) {
  if (!ok) throw cet::exception("MergeMatches") << "\"" << cond << "\" failed in event " << evt.id();
}

}  // namespace

class MergeMatches : public art::EDProducer {
 public:
  explicit MergeMatches(const fhicl::ParameterSet& pset) : EDProducer(pset) {
    reconfigure(pset);
    produces<std::vector<MatchList>>();
    produces<art::Assns<MatchList, rb::Cluster>>();
    produces<LibrarySummary, art::InRun>();
    produces<std::vector<geo::OfflineChan>>();
    produces<std::vector<TH2F>>();
  }
  void reconfigure(const fhicl::ParameterSet& pset) override { fSplitLabel = pset.get<std::string>("SplitLabel"); }

  void beginRun(art::Run& run) override {
    std::vector<art::Handle<LibrarySummary>> sums;
    run.getManyByType(sums);
    auto total = std::make_unique<LibrarySummary>();
    for (const auto& s : sums) *total += *s;
    run.put(std::move(total));
  }

  void produce(art::Event& evt) override {
    auto lists = std::make_unique<std::vector<MatchList>>();
    auto assns = std::make_unique<art::Assns<MatchList, rb::Cluster>>();
    auto hists = std::make_unique<std::vector<TH2F>>();
    auto chans = std::make_unique<std::vector<geo::OfflineChan>>();

    std::vector<art::Handle<std::vector<MatchList>>> matchcol;
    std::vector<art::Handle<std::vector<TH2F>>> th2col;
    std::vector<art::Handle<std::vector<geo::OfflineChan>>> chancol;
    evt.getManyByType(matchcol);
    evt.getManyByType(th2col);
    evt.getManyByType(chancol);
    Require(!matchcol.empty(), "!matchcol.empty()", evt);
    Require(th2col.size() == matchcol.size(), "th2col.size() == matchcol.size()", evt);
    // Every matching job puts one (empty) channel collection; an event without any merges none.
    if (!chancol.empty()) *chans = *chancol[0];

    const size_t sliceMax = matchcol[0]->size();
    std::cout << "Merging from " << matchcol.size() << " jobs over " << sliceMax << " slices" << std::endl;
    const art::FindManyP<rb::Cluster> sliceOf(matchcol[0], evt, fSplitLabel);
    for (size_t s = 0; s < sliceMax; ++s) {
      std::vector<const std::vector<MatchSummary>*> parts;
      for (size_t partIdx = 0; partIdx < matchcol.size(); ++partIdx) {
        Require(matchcol[partIdx]->size() == sliceMax, "matchcol[partIdx]->size() == sliceMax", evt);
        parts.push_back(&(*matchcol[partIdx])[s].matches);
      }
      MatchList merged;
      merged.matches = MergeLists(parts);
      merged.trial = (*matchcol[0])[s].trial;  // every part matched the same trial
      const int best = BestPart(parts, merged.matches);
      if (best < 0)
        mf::LogWarning("MergeMatches") << "Couldn't figure out which part had the best match to copy its histograms";
      else
        hists->insert(hists->end(), th2col[size_t(best)]->begin(), th2col[size_t(best)]->end());
      lists->push_back(std::move(merged));
      const std::vector<art::Ptr<rb::Cluster>> slice = sliceOf.at(s);
      Require(slice.size() == 1, "slice.size() == 1", evt);
      util::CreateAssn(*this, evt, *lists, slice[0], *assns);
    }
    evt.put(std::move(lists));
    evt.put(std::move(assns));
    evt.put(std::move(hists));
    evt.put(std::move(chans));
  }

 private:
  std::string fSplitLabel;
};

}  // namespace lem

DEFINE_ART_MODULE(lem::MergeMatches)
