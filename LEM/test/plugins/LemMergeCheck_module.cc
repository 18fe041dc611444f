// Test analyzer: each merged list against a brute-force merge of the parts' lists (the 1001
// lowest potentials of the union), the merged run summary against the sum of the parts', and one
// identification per merged list.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LEM/PIDDetails.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/MatchList.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemMergeCheck : public art::EDAnalyzer {
 public:
  explicit LemMergeCheck(const fhicl::ParameterSet& p)
      : EDAnalyzer(p),
        fMerge(p.get<std::string>("MergeLabel")),
        fParts(p.get<std::vector<std::string>>("PartLabels")),
        fPID(p.get<std::string>("PIDLabel")),
        fFlattened(p.get<bool>("ExpectFlattened", false)) {}

  void beginRun(const art::Run& run) override {
    lem::LibrarySummary sum;
    for (const std::string& l : fParts) sum += *run.getValidHandle<lem::LibrarySummary>(l);
    const lem::LibrarySummary& merged = *run.getValidHandle<lem::LibrarySummary>(fMerge);
    if (merged.N != sum.N || merged.totSig != sum.totSig || merged.totEnrich != sum.totEnrich || sum.N == 0)
      throw cet::exception("LemMergeCheck") << "merged summary is not the parts' sum";
  }

  void analyze(const art::Event& evt) override {
    auto merged = evt.getValidHandle<std::vector<lem::MatchList>>(fMerge);
    auto pids = evt.getValidHandle<std::vector<lem::PIDDetails>>(fPID);
    if (pids->size() != merged->size()) throw cet::exception("LemMergeCheck") << "one identification per list";
    for (const lem::PIDDetails& d : *pids) {
      // The fixture's "conv" holds each bin's upper edge: the flattened value is the forest's
      // output rounded up to the next 0.01.
      const double t = d.vars.fDecTreePID;
      const bool ok = fFlattened ? t >= 0 && t <= 1 && std::abs(d.Value() - std::ceil(t * 100 + 1e-12) / 100) < 1e-6 &&
                                       d.vars.fDecTreePID != -1
                                 : d.Value() == -1;
      if (d.vars.fPIDExp != -1 && !ok)
        throw cet::exception("LemMergeCheck") << "value " << d.Value() << " for forest output " << t;
    }
    for (size_t s = 0; s < merged->size(); ++s) {
      std::vector<float> all;
      for (const std::string& l : fParts)
        for (const lem::MatchSummary& m : evt.getValidHandle<std::vector<lem::MatchList>>(l)->at(s).matches)
          all.push_back(m.potential);
      std::sort(all.begin(), all.end());
      all.resize(lem::kMaxNumMatches, -1);  // padding of default summaries after the real matches
      const std::vector<lem::MatchSummary>& got = (*merged)[s].matches;
      std::vector<float> gotP;
      for (const lem::MatchSummary& m : got) gotP.push_back(m.potential);
      if (gotP != all) throw cet::exception("LemMergeCheck") << "merged list " << s << " differs from the brute force";
      ++fLists;
    }
  }

  void endJob() override {
    if (fLists == 0) throw cet::exception("LemMergeCheck") << "no merged list checked";
  }

 private:
  std::string fMerge;
  std::vector<std::string> fParts;
  std::string fPID;
  bool fFlattened;
  long fLists = 0;
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemMergeCheck)
