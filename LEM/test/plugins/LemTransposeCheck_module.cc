// Test analyzer of the library-major matcher: at the end of each run, the number of lists (every
// trial since the start of the job), the summary against the library, and each trial's list
// against a brute-force walk of its best head's group in full-resolution energies only (the
// reduced energies are lower bounds, so the pre-filter must not change the list). With
// "DumpFile" the lists are also written as text, for comparing jobs.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/Library.h"
#include "LEM/func/MatchList.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemTransposeCheck : public art::EDAnalyzer {
 public:
  explicit LemTransposeCheck(const fhicl::ParameterSet& p)
      : EDAnalyzer(p),
        fMatchLabel(p.get<std::string>("MatchLabel")),
        fInputLabel(p.get<std::string>("InputLabel")),
        fLibPath(p.get<std::string>("LibraryPath")),
        fExpect(p.get<std::vector<int>>("ExpectLists")),
        fDump(p.get<std::string>("DumpFile", "")),
        fBruteForce(p.get<bool>("BruteForce", true)) {
    if (!fDump.empty()) std::ofstream(fDump, std::ios::trunc);
  }

  void analyze(const art::Event& evt) override {
    for (const lem::LEMInput& in : *evt.getValidHandle<std::vector<lem::LEMInput>>(fInputLabel))
      fTrials.emplace_back(lem::EventSummary(in.hits, -1, {}));
  }

  void endRun(const art::Run& run) override {
    art::Handle<std::vector<lem::MatchList>> lists;
    const bool have = run.getByLabel(fMatchLabel, lists);
    const int want = fRun < fExpect.size() ? fExpect[fRun] : 0;
    ++fRun;
    if (want == 0) {
      Require(!have && !run.getByLabel(fMatchLabel, fSummary), "no run products without trials");
      return;
    }
    Require(have && int(lists->size()) == want && int(fTrials.size()) == want, "one list per trial of the job");
    Require(run.getByLabel(fMatchLabel, fSummary), "a library summary");
    std::ofstream dump;
    if (!fDump.empty()) dump.open(fDump, std::ios::app);
    dump.precision(9);
    // (The brute force maps the whole library: not in a job whose matcher registered it on demand.)
    std::unique_ptr<lem::HeadsTranspose> heads(fBruteForce ? lem::HeadsTranspose::FromMMap(fLibPath) : nullptr);
    std::unique_ptr<lem::Library> lib(fBruteForce ? lem::Library::FromMMap(fLibPath, false) : nullptr);
    Require(!lib || fSummary->N == lib->Summary().N, "the library's summary");
    for (int t = 0; t < want; ++t) {
      const lem::MatchList& l = (*lists)[t];
      const std::vector<float> expect = lib ? BruteForce(fTrials[t], *heads, *lib) : Potentials(l);
      Require(l.trial.potential == 0 && l.trial.qFrac == -1 && l.matches.size() == expect.size(),
              "trial record and list length");
      for (size_t m = 0; m < expect.size(); ++m) {
        const lem::MatchSummary& s = l.matches[m];
        Require(std::abs(s.potential - expect[m]) <= 1e-5f * std::max(1.f, std::abs(expect[m])) &&
                    s.qFrac >= 0 && s.qFrac <= 1 && (m == 0 || l.matches[m - 1].potential <= s.potential),
                "potentials of the brute-force walk, ascending");
      }
      if (dump.is_open()) {
        dump << "run " << run.run() << " trial " << t << " " << l.matches.size();
        for (const lem::MatchSummary& s : l.matches)
          dump << " " << s.potential << ":" << s.flipEven << s.flipOdd << ":" << s.qFrac;
        dump << "\n";
      }
    }
  }

 private:
  static std::vector<float> Potentials(const lem::MatchList& l) {
    std::vector<float> p;
    for (const lem::MatchSummary& s : l.matches) p.push_back(s.potential);
    return p;
  }

  /// The normalised potentials, ascending, of the trial's best head's group (all four mirrors).
  static std::vector<float> BruteForce(const lem::MatchableEvent& trial, const lem::HeadsTranspose& heads,
                                       const lem::Library& lib) {
    lem::Potential V;
    lem::FillPotential(trial, V, false, false);
    int best = -1;
    float bestE = FLT_MAX;
    for (int i = 0; i < heads.NHeads(); ++i)
      for (int f = 0; f < 4; ++f) {
        const float E = lem::CalcEnergy(V, trial, lib.Event(heads.HeadIdx(i)).Flipped(f & 2, f & 1));
        if (E < bestE) best = i, bestE = E;
      }
    std::vector<float> out;
    const int* seq = heads.pHeadSeqs();
    for (unsigned k = 0; k < lib.NEvents(); ++k) {
      const int n = *seq++;
      bool member = false;
      for (int j = 0; j < n; ++j) member |= *seq++ == best;
      if (!member || best < 0) continue;
      for (int f = 0; f < 4; ++f) out.push_back(lem::CalcEnergy(V, trial, lib.Event(k).Flipped(f & 2, f & 1)));
    }
    std::sort(out.begin(), out.end());
    if (out.size() > lem::kMaxNumMatches) out.resize(lem::kMaxNumMatches);
    for (float& e : out) e /= trial.selfEnergy;
    return out;
  }

  void Require(bool ok, const char* what) const {
    if (!ok) throw cet::exception("LemTransposeCheck") << "failed: " << what << " (run " << fRun << ")";
  }

  std::string fMatchLabel, fInputLabel, fLibPath;
  std::vector<int> fExpect;
  std::string fDump;
  bool fBruteForce;
  std::vector<lem::MatchableEvent> fTrials;
  art::Handle<lem::LibrarySummary> fSummary;
  size_t fRun = 0;
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemTransposeCheck)
