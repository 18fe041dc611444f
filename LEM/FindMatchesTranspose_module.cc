// lem::FindMatchesTranspose: library-major matching. During the run it only collects the trial
// images of every matching input with their potentials at full and reduced resolution; at the end
// of the run it finds each trial's best head, then walks the library once in index order and
// compares each library event with the trials whose best head groups it, keeping the 1001 best
// matches of each trial. The lists of every trial collected since the start of the job go into
// the run, with the library's counts.
#include <cfloat>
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
  /// One trial with what the comparisons need of it, kept for the whole job.
  struct Trial {
    MatchableEvent full, reduced;
    Potential V, Vreduced;
  };

  std::string fLibPath;
  int fDownsampleFactor = 0;
  bool fOnDemand = false;
  std::string fInputLabel;
  MatchSettings fSettings;
  bool fCheckedSettings = false;
  std::vector<Trial> fTrials;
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
    Trial t{MatchableEvent(sum), MatchableEvent(), Potential(), Potential()};
    t.reduced = t.full.Downsampled(fDownsampleFactor);
    FillPotential(t.full, t.V, false, false);
    t.Vreduced = t.V.Downsampled(fDownsampleFactor);
    fTrials.push_back(std::move(t));
  }
  evt.put(std::make_unique<std::vector<geo::OfflineChan>>());
}

namespace {

/// The four mirrors of a library event, (no, no), (no, yes), (yes, no), (yes, yes) of (even,
/// odd); the first is the event itself.
struct Mirrors {
  Mirrors(const MatchableEvent& ev) : plain(&ev) {
    for (int f = 1; f < 4; ++f) copies[f - 1] = ev.Flipped(f & 2, f & 1);
  }
  const MatchableEvent& operator[](int f) const { return f == 0 ? *plain : copies[f - 1]; }
  const MatchableEvent* plain;
  MatchableEvent copies[3];
};

}  // namespace

void FindMatchesTranspose::endRun(art::Run& run) {
  const int N = int(fTrials.size());
  if (N == 0) return;
  std::cout << "Have " << N << " trial events" << std::endl;

  std::unique_ptr<HeadsTranspose> heads(fOnDemand ? HeadsTranspose::FromMMapOnDemand(fLibPath)
                                                  : HeadsTranspose::FromMMap(fLibPath));
  std::cout << "Loaded " << static_cast<const void*>(heads.get()) << std::endl;
  std::unique_ptr<Library> lib(fOnDemand ? Library::FromMMapOnDemand(fLibPath) : Library::FromMMap(fLibPath, false));
  std::cout << "Loaded " << lib->Summary() << std::endl;

  // Best head of each trial: the reduced energy first, the full one only when it could win.
  std::cout << "Matching heads..." << std::endl;
  const int nHeads = heads->NHeads();
  std::vector<int> bestHead(N, -1);
  std::vector<float> bestE(N, FLT_MAX);
  for (int i = 0; i < nHeads; ++i) {
    if (i % 100 == 0) std::cout << i / 100 << "/" << nHeads / 100 << std::endl;
    const int h = heads->HeadIdx(i);
    const Mirrors full(lib->Event(h)), reduced(lib->DownsampledEvent(h));
    for (int t = 0; t < N; ++t) {
      const Trial& tr = fTrials[t];
      for (int f = 0; f < 4; ++f) {
        float E = CalcEnergy(tr.Vreduced, tr.reduced, reduced[f]);
        if (!(bestE[t] > E)) continue;
        E = CalcEnergy(tr.V, tr.full, full[f]);
        if (bestE[t] > E) {
          bestHead[t] = i;
          bestE[t] = E;
        }
      }
    }
  }
  std::vector<std::vector<int>> trialsOfHead(nHeads);
  for (int t = 0; t < N; ++t) {
    std::cout << "Best head " << bestHead[t] << " with " << bestE[t] / fTrials[t].full.selfEnergy << std::endl;
    // A trial without a best head collects no matches.
    if (bestHead[t] >= 0) trialsOfHead[bestHead[t]].push_back(t);
  }

  // Main pass: each library event once, in index order, against the trials of the heads whose
  // group holds it.
  std::cout << "Main PID..." << std::endl;
  std::vector<std::multiset<MatchSummary>> kept(N);
  const int* seq = heads->pHeadSeqs();
  const int nEvents = int(lib->NEvents());
  std::vector<int> here;
  for (int k = 0; k < nEvents; ++k) {
    if (k % 10000 == 0) std::cout << k / 10000 << "/" << nEvents / 10000 << std::endl;
    const int n = *seq++;
    here.clear();
    for (int j = 0; j < n; ++j) {
      const int head = *seq++;
      if (head >= 0 && head < nHeads)
        for (int t : trialsOfHead[head]) here.push_back(t);
    }
    if (here.empty()) continue;
    const MatchableEvent& ev = lib->Event(k);
    const Mirrors full(ev), reduced(lib->DownsampledEvent(k));
    for (int t : here) {
      const Trial& tr = fTrials[t];
      std::multiset<MatchSummary>& best = kept[t];
      float threshold = best.size() == kMaxNumMatches ? best.rbegin()->potential : FLT_MAX;
      for (int f = 0; f < 4; ++f) {
        if (!(CalcEnergy(tr.Vreduced, tr.reduced, reduced[f]) < threshold)) continue;
        const float E = CalcEnergy(tr.V, tr.full, full[f]);
        if (!(E < threshold)) continue;
        // The record and its charge fraction are those of the library event itself with the
        // mirror flags (FracChargeMatched mirrors it), as the matching producer makes them.
        Match m(E, &ev, f & 2, f & 1, -1);
        m.qfrac = FracChargeMatched(tr.full, ev, m.flipEven, m.flipOdd);
        best.insert(MatchSummary(m));
        if (best.size() > kMaxNumMatches) {
          best.erase(std::prev(best.end()));
          threshold = best.rbegin()->potential;
        }
      }
    }
  }

  std::cout << "Writing results out..." << std::endl;
  auto lists = std::make_unique<std::vector<MatchList>>(N);
  for (int t = 0; t < N; ++t) {
    std::cout << t << "/" << N << std::endl;
    const MatchableEvent& trial = fTrials[t].full;
    MatchList& list = (*lists)[t];
    list.trial = MatchSummary(Match(0, &trial, false, false, -1));
    list.trial.qFrac = -1;  // the trial is not matched against anything
    list.trial.mode = -1;
    list.matches.assign(kept[t].begin(), kept[t].end());
    for (MatchSummary& s : list.matches) s.potential /= trial.selfEnergy;
  }
  run.put(std::move(lists));
  run.put(std::make_unique<LibrarySummary>(lib->Summary()));
}

}  // namespace lem

DEFINE_ART_MODULE(lem::FindMatchesTranspose)
