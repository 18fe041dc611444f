// lem::FindMatchesTranspose: library-major matching. During the run it only collects the trial
// images of every matching input with their potentials at full and reduced resolution; at the end
// of the run it finds each trial's best head, then walks the library once in index order and
// compares each library event with the trials whose best head groups it, keeping the 1001 best
// matches of each trial. The lists of every trial collected since the start of the job go into
// the run, with the library's counts.
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/MatchSettings.h"
#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/Library.h"
#include "LEM/func/MMap.h"
#include "LEM/func/MatchList.h"
#include "LEM/func/TransposeMatch.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "Utilities/func/EnvExpansion.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "fhiclcpp/ParameterSet.h"

namespace lem {

class FindMatchesTranspose : public art::EDProducer {
 public:
  explicit FindMatchesTranspose(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override {}
  void produce(art::Event& evt) override;
  void endRun(art::Run& run) override;

 private:

  std::string fLibPath;
  int fDownsampleFactor = 0;
  bool fOnDemand = false;
  std::string fInputLabel;
  MatchSettings fSettings;
  bool fCheckedSettings = false;
  std::vector<TransposeTrial> fTrials;  // every trial since the start of the job
};

FindMatchesTranspose::FindMatchesTranspose(const fhicl::ParameterSet& pset) : EDProducer(pset) {
  reconfigure(pset);
  produces<std::vector<geo::OfflineChan>>();
  produces<LibrarySummary, art::InRun>();
  produces<std::vector<MatchList>, art::InRun>();
}

void FindMatchesTranspose::reconfigure(const fhicl::ParameterSet& pset) {
  fLibPath = util::EnvExpansion(pset.get<std::string>("LibraryPath"));
  fDownsampleFactor = pset.get<int>("DownsampleFactor");
  fInputLabel = pset.get<std::string>("InputLabel");
  fSettings = MatchSettings::FromConfig(pset);
  fSettings.Apply(moduleDescription().moduleLabel());
  const int limit = pset.get<int>("LibraryMemoryLimit");
  // Set before any file is loaded: the on-demand mapping honours it from the first chunk.
  SetOnDemandMemoryLimit(limit > 0 ? limit : 0);
  fOnDemand = limit > 0;
  fSettings.WarnAgainstLibrary(fLibPath, moduleDescription().moduleLabel(), "FindMatchesTranspose",
                               fDownsampleFactor);
}

void FindMatchesTranspose::produce(art::Event& evt) {
  auto inputs = evt.getValidHandle<std::vector<LEMInput>>(fInputLabel);
  if (!inputs->empty() && !fCheckedSettings) {
    fCheckedSettings = true;
    fSettings.WarnIfReplaced(moduleDescription().moduleLabel(), "FindMatchesTranspose");
  }
  for (const LEMInput& in : *inputs) {
    EventSummary sum(in.hits, -1, {});
    sum.run = int(evt.run());
    sum.subrun = int(evt.subRun());
    sum.event = int(evt.event());
    sum.ccnc = sum.pdg = sum.origPdg = 0;
    sum.y = sum.trueEVis = 0;
    fTrials.emplace_back(MatchableEvent(sum), fDownsampleFactor);
  }
  evt.put(std::make_unique<std::vector<geo::OfflineChan>>());
}

void FindMatchesTranspose::endRun(art::Run& run) {
  const int N = int(fTrials.size());
  if (N == 0) return;
  std::cout << "Have " << N << " trial events" << std::endl;

  std::unique_ptr<HeadsTranspose> heads(fOnDemand ? HeadsTranspose::FromMMapOnDemand(fLibPath)
                                                  : HeadsTranspose::FromMMap(fLibPath));
  std::cout << "Loaded " << static_cast<const void*>(heads.get()) << std::endl;
  std::unique_ptr<Library> lib(fOnDemand ? Library::FromMMapOnDemand(fLibPath) : Library::FromMMap(fLibPath, false));
  std::cout << "Loaded " << lib->Summary() << std::endl;
  heads->CheckAgainst(*lib);  // a table made for another library is refused before any match

  std::cout << "Matching heads..." << std::endl;
  std::vector<int> bestHead;
  std::vector<float> bestE;
  FindBestHeads(fTrials, *lib, *heads, bestHead, bestE, &std::cout);
  for (int t = 0; t < N; ++t) {
    const float self = fTrials[t].full.selfEnergy;  // 0 for a trial without hits (no best head)
    std::cout << "Best head " << bestHead[t] << " with " << bestE[t] / (self > 0 ? self : 1) << std::endl;
  }

  // A trial without a best head collects no matches.
  std::cout << "Main PID..." << std::endl;
  const std::vector<std::multiset<Match>> kept = MatchTransposed(fTrials, *lib, *heads, bestHead, kMaxNumMatches,
                                                                 &std::cout);

  std::cout << "Writing results out..." << std::endl;
  auto lists = std::make_unique<std::vector<MatchList>>(N);
  for (int t = 0; t < N; ++t) {
    std::cout << t << "/" << N << std::endl;
    const MatchableEvent& trial = fTrials[t].full;
    MatchList& list = (*lists)[t];
    list.trial = MatchSummary(Match(0, &trial, false, false, -1));
    list.trial.qFrac = -1;  // the trial is not matched against anything
    list.trial.mode = -1;
    for (const Match& m : kept[t]) {
      list.matches.emplace_back(m);
      list.matches.back().potential /= trial.selfEnergy;
    }
  }
  run.put(std::move(lists));
  run.put(std::make_unique<LibrarySummary>(lib->Summary()));
}

}  // namespace lem

DEFINE_ART_MODULE(lem::FindMatchesTranspose)
