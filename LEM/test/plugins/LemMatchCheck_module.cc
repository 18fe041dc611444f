// Test analyzer: the matching producer's products against what the matcher promises. Each half
// of a list (ordinary, then enriched) ascending and at most 1001 long, the index records in step
// with the lists, one slice per list, the trial record, the always-empty collections, and the run
// summary equal to the header of the library file. Any fault stops the job naming it.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/PIDDetails.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/MatchList.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Vertex.h"

#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemMatchCheck : public art::EDAnalyzer {
 public:
  explicit LemMatchCheck(const fhicl::ParameterSet& p)
      : EDAnalyzer(p),
        fLabel(p.get<std::string>("MatchLabel")),
        fInputLabel(p.get<std::string>("InputLabel")),
        fLibraryPath(p.get<std::string>("LibraryPath")),
        fPIDLabel(p.get<std::string>("PIDLabel", "")),
        fHistograms(p.get<bool>("ExpectHistograms")) {}

  void beginRun(const art::Run& run) override {
    auto sum = run.getValidHandle<lem::LibrarySummary>(fLabel);
    std::ifstream in(fLibraryPath + "/map.bin", std::ios::binary);
    int32_t counts[4] = {};
    double tot[3] = {};
    in.read(reinterpret_cast<char*>(counts), sizeof counts);
    in.read(reinterpret_cast<char*>(tot), sizeof tot);
    if (!in) Fail("cannot read the header of " + fLibraryPath + "/map.bin");
    if (sum->N != counts[0] || sum->nTrueNC != counts[1] || sum->nSwapNC != counts[2] || sum->totBkg != tot[0] ||
        sum->totSig != tot[1] || sum->totEnrich != tot[2])
      Fail("run summary differs from the library header");
  }

  void analyze(const art::Event& evt) override {
    auto inputs = evt.getValidHandle<std::vector<lem::LEMInput>>(fInputLabel);
    auto lists = evt.getValidHandle<std::vector<lem::MatchList>>(fLabel);
    auto indices = evt.getValidHandle<std::vector<lem::MatchIndices>>(fLabel);
    if (lists->size() != inputs->size() || indices->size() != inputs->size()) Fail("one list per input");
    const art::FindManyP<rb::Cluster> listSlice(lists, evt, fLabel);
    const art::FindManyP<rb::Cluster> inputSlice(inputs, evt, fInputLabel);
    for (size_t i = 0; i < lists->size(); ++i) {
      const lem::MatchList& l = (*lists)[i];
      const lem::MatchIndices& x = (*indices)[i];
      if (listSlice.at(i).size() != 1 || listSlice.at(i)[0] != inputSlice.at(i)[0])
        Fail("list " + std::to_string(i) + " is not associated with its input's slice");
      size_t nNormal = 0;
      while (nNormal < l.matches.size() && !l.matches[nNormal].enrich) ++nNormal;
      for (size_t k = nNormal; k < l.matches.size(); ++k)
        if (!l.matches[k].enrich) Fail("an ordinary match after the enriched ones");
      if (nNormal > lem::kMaxNumMatches || l.matches.size() - nNormal > lem::kMaxNumMatches) Fail("a half too long");
      for (size_t k = 1; k < l.matches.size(); ++k)
        if (k != nNormal && l.matches[k].potential < l.matches[k - 1].potential)
          Fail("potentials not ascending at match " + std::to_string(k));
      if (x.matches.size() != nNormal || x.matchesEnrich.size() != l.matches.size() - nNormal || x.headIdx != 0)
        Fail("index record out of step with its list");
      const lem::MatchSummary& t = l.trial;
      if (t.potential != 0 || t.qFrac != -1 || t.mode != -1 || t.pdg != 0 || t.ccnc != 0 || t.origPdg != 0 ||
          t.run != int(evt.run()) || t.subrun != int(evt.subRun()) || t.event != int(evt.event()) || t.headSeqNo != -1)
        Fail("trial record");
      fMatches += l.matches.size();
    }
    if (!fPIDLabel.empty()) {
      // Without classifiers the value is the forest's -1; the means hold for every list with a
      // main-library match.
      auto pids = evt.getValidHandle<std::vector<lem::PIDDetails>>(fPIDLabel);
      if (pids->size() != lists->size()) Fail("one identification per list");
      const art::FindManyP<rb::Cluster> pidSlice(pids, evt, fPIDLabel);
      for (size_t i = 0; i < pids->size(); ++i) {
        const lem::PIDDetails& d = (*pids)[i];
        if (d.Pdg() != 12 || d.Value() != -1 || pidSlice.at(i).size() != 1 || pidSlice.at(i)[0] != listSlice.at(i)[0])
          Fail("identification " + std::to_string(i));
        const bool anyMain = !(*lists)[i].matches.empty() && !(*lists)[i].matches[0].enrich;
        if (anyMain && !(d.vars.fPIDExp >= 0 && d.vars.fPIDExp <= 1 && d.matchList.matches.size() == (*lists)[i].matches.size()))
          Fail("identification " + std::to_string(i) + ": fPIDExp " + std::to_string(d.vars.fPIDExp));
        if (anyMain) ++fPIDs;
      }
    }
    if (!evt.getValidHandle<std::vector<rb::Vertex>>(fLabel)->empty() ||
        !evt.getValidHandle<std::vector<geo::OfflineChan>>(fLabel)->empty())
      Fail("vertex or channel collection not empty");
    art::Handle<std::vector<TH2F>> hists;
    const bool haveHists = evt.getByLabel(fLabel, hists) && hists.isValid();
    if (haveHists != fHistograms) Fail("histogram collection present = " + std::to_string(haveHists));
    ++fEvents;
  }

  void endJob() override {
    if (fEvents == 0 || fMatches == 0) Fail("no event or no match checked");
    if (!fPIDLabel.empty() && fPIDs == 0) Fail("no identification with matches checked");
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw cet::exception("LemMatchCheck") << what; }
  std::string fLabel, fInputLabel, fLibraryPath, fPIDLabel;
  bool fHistograms;
  long fEvents = 0;
  size_t fMatches = 0;
  long fPIDs = 0;
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemMatchCheck)
