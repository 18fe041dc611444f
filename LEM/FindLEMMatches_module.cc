// lem::FindLEMMatches: for every matching input of the event, the 1001 best ordinary and the 1001
// best enriched library events (exhaustive or through the heads), as one match list and one
// index record per input, associated with the input's slice; the library's counts as a run
// product at the start of each run.
#include <memory>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/MatchSettings.h"
#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/MatchList.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Vertex.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"

#include "TH2F.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace lem {

class FindLEMMatches : public art::EDProducer {
 public:
  explicit FindLEMMatches(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

 private:
  void CheckSettingsInForce();

  std::unique_ptr<FindMatchesAlg> fAlg;
  std::string fInputLabel;
  bool fSaveEventImages = true;
  bool fSaveEventPotentials = false;
  // What this module configured: checked once, when the first trial is built, because a module
  // configured later in the process may have replaced the process-wide settings.
  MatchSettings fSettings;
  bool fCheckedSettings = false;
};

FindLEMMatches::FindLEMMatches(const fhicl::ParameterSet& pset) : EDProducer(pset) {
  reconfigure(pset);
  produces<std::vector<MatchList>>();
  produces<art::Assns<MatchList, rb::Cluster>>();
  produces<std::vector<MatchIndices>>();
  produces<art::Assns<MatchIndices, rb::Cluster>>();
  produces<std::vector<rb::Vertex>>();
  produces<art::Assns<rb::Vertex, rb::Cluster>>();
  produces<LibrarySummary, art::InRun>();
  produces<std::vector<geo::OfflineChan>>();
  if (fSaveEventImages || fSaveEventPotentials) produces<std::vector<TH2F>>();
}

void FindLEMMatches::reconfigure(const fhicl::ParameterSet& pset) {
  const std::string libPath = util::EnvExpansion(pset.get<std::string>("LibraryPath"));
  const bool preload = pset.get<bool>("PreloadLib");
  const bool useHeads = pset.get<bool>("UseHeads");
  fAlg = std::make_unique<FindMatchesAlg>(libPath, preload, useHeads);
  fInputLabel = pset.get<std::string>("InputLabel");
  fSettings = MatchSettings::FromConfig(pset);
  fSettings.Apply(moduleDescription().moduleLabel());
  fSaveEventImages = pset.get<bool>("SaveEventImages", true);
  fSaveEventPotentials = pset.get<bool>("SaveEventPotentials", false);

  // The library's energies hold only under the weighting and kernel it was packed with.
  fSettings.WarnAgainstLibrary(libPath, moduleDescription().moduleLabel(), "FindLEMMatches");
}

void FindLEMMatches::CheckSettingsInForce() {
  fCheckedSettings = true;
  fSettings.WarnIfReplaced(moduleDescription().moduleLabel(), "FindLEMMatches");
}

void FindLEMMatches::beginRun(art::Run& run) {
  run.put(std::make_unique<LibrarySummary>(fAlg->GetLibrary()->Summary()));
}

void FindLEMMatches::produce(art::Event& evt) {
  auto lists = std::make_unique<std::vector<MatchList>>();
  auto listAssns = std::make_unique<art::Assns<MatchList, rb::Cluster>>();
  auto indices = std::make_unique<std::vector<MatchIndices>>();
  auto indexAssns = std::make_unique<art::Assns<MatchIndices, rb::Cluster>>();
  auto vertices = std::make_unique<std::vector<rb::Vertex>>();
  auto vertexAssns = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
  auto chans = std::make_unique<std::vector<geo::OfflineChan>>();
  auto hists = std::make_unique<std::vector<TH2F>>();

  auto inputs = evt.getValidHandle<std::vector<LEMInput>>(fInputLabel);
  const art::FindManyP<rb::Cluster> sliceOf(inputs, evt, fInputLabel);
  if (!inputs->empty() && !fCheckedSettings) CheckSettingsInForce();

  const MatchableEvent* lib0 = &fAlg->GetLibrary()->Event(0);
  for (size_t i = 0; i < inputs->size(); ++i) {
    EventSummary sum((*inputs)[i].hits, -1, {});
    sum.run = int(evt.run());
    sum.subrun = int(evt.subRun());
    sum.event = int(evt.event());
    sum.ccnc = sum.pdg = sum.origPdg = 0;
    sum.y = sum.trueEVis = 0;
    const MatchableEvent trial(sum);

    const std::vector<Match> normal = fAlg->FindMatches(trial, kMaxNumMatches, 0);
    const std::vector<Match> enriched = fAlg->FindMatches(trial, kMaxNumMatches, 1);

    lists->emplace_back();
    indices->emplace_back();
    MatchList& list = lists->back();
    MatchIndices& idx = indices->back();
    idx.headIdx = 0;
    list.matches.reserve(normal.size() + enriched.size());
    for (const Match& m : normal) {
      list.matches.emplace_back(m);
      idx.matches.push_back(int(m.evt - lib0));
    }
    for (const Match& m : enriched) {
      list.matches.emplace_back(m);
      idx.matchesEnrich.push_back(int(m.evt - lib0));
    }
    list.trial = MatchSummary(Match(0, &trial, false, false, -1));
    list.trial.qFrac = -1;  // the trial is not matched against anything
    list.trial.mode = -1;

    const std::vector<art::Ptr<rb::Cluster>> slices = sliceOf.at(i);
    if (slices.size() == 1) {
      util::CreateAssn(*this, evt, *lists, slices[0], *listAssns);
      util::CreateAssn(*this, evt, *indices, slices[0], *indexAssns);
    }
  }

  evt.put(std::move(lists));
  evt.put(std::move(listAssns));
  evt.put(std::move(indices));
  evt.put(std::move(indexAssns));
  evt.put(std::move(vertices));
  evt.put(std::move(vertexAssns));
  evt.put(std::move(chans));
  if (fSaveEventImages || fSaveEventPotentials) evt.put(std::move(hists));
}

}  // namespace lem

DEFINE_ART_MODULE(lem::FindLEMMatches)
