// Test analyzer of the two-view merger's output against what it read. "ExpectEmpty": the merger
// put no track and no association. "ExpectPassThroughOnly": every 2-D input track of a slice comes
// out once, with its view and ID, and nothing else does (the merger read another merger's output,
// whose 3-D tracks it must drop and whose leftover pieces cannot pair again); at least
// "MinMergedInputs" 3-D inputs over the job keep that case from passing vacuously. Any violation
// ends the job with a message.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace trktest {

class MergeOutputCheck : public art::EDAnalyzer {
public:
  explicit MergeOutputCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fMergeLabel(p.get<std::string>("MergeLabel")),
      fInputLabel(p.get<std::string>("InputLabel", "")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fExpectEmpty(p.get<bool>("ExpectEmpty", false)),
      fPassThroughOnly(p.get<bool>("ExpectPassThroughOnly", false)),
      fMinMergedInputs(p.get<unsigned int>("MinMergedInputs", 0))
  {
  }

  void analyze(const art::Event& evt) override
  {
    auto out = evt.getValidHandle<std::vector<rb::Track>>(fMergeLabel);
    auto assns = evt.getValidHandle<art::Assns<rb::Track, rb::Cluster>>(fMergeLabel);
    if (fExpectEmpty) {
      Require(out->empty() && assns->size() == 0, "the merger put " + std::to_string(out->size()) + " tracks and " +
                                                      std::to_string(assns->size()) + " associations");
      return;
    }
    if (!fPassThroughOnly) return;
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    art::PtrVector<rb::Cluster> sliceList;
    for (std::size_t i = 0; i < slices->size(); ++i) sliceList.push_back(art::Ptr<rb::Cluster>(slices, i));
    const art::FindManyP<rb::Track> in(sliceList, evt, fInputLabel);
    const art::FindManyP<rb::Track> made(sliceList, evt, fMergeLabel);
    std::size_t total = 0;
    for (std::size_t s = 0; s < sliceList.size(); ++s) {
      std::vector<std::pair<int, int>> want, got;  // (view, ID)
      for (const auto& t : in.at(s)) {
        if (t->View() == geo::kXorY) ++fMergedInputs;
        else want.emplace_back(t->View(), t->ID());
      }
      for (const auto& t : made.at(s)) got.emplace_back(t->View(), t->ID());
      total += got.size();
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      Require(want == got, "slice " + std::to_string(s) + ": " + std::to_string(got.size()) +
                             " output tracks for " + std::to_string(want.size()) + " 2-D inputs");
    }
    Require(total == out->size(), "tracks without a slice");
  }

  void endJob() override
  {
    Require(fMergedInputs >= fMinMergedInputs,
            "only " + std::to_string(fMergedInputs) + " 3-D input tracks, wanted " + std::to_string(fMinMergedInputs));
  }

private:
  static void Require(bool ok, const std::string& what)
  {
    if (!ok) throw cet::exception("MergeOutputCheck") << what << "\n";
  }

  std::string fMergeLabel, fInputLabel, fSliceLabel;
  bool fExpectEmpty, fPassThroughOnly;
  unsigned int fMinMergedInputs;
  unsigned int fMergedInputs = 0;
};

}  // namespace trktest

DEFINE_ART_MODULE(trktest::MergeOutputCheck)
