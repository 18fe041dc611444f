// Test analyzer: prints each event's spill record and each subrun's exposure from the label
// "SpillLabel" on one line each, so that job tests can check what an event file holds.
#include <iostream>

#include "SummaryData/POTSum.h"
#include "SummaryData/SpillData.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"

namespace filtertest {

class SpillRecordPrinter : public art::EDAnalyzer {
public:
  explicit SpillRecordPrinter(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fLabel(p.get<std::string>("SpillLabel"))
  {
  }
  void analyze(const art::Event& evt) override
  {
    art::Handle<sumdata::SpillData> h;
    if (!evt.getByLabel(art::InputTag(fLabel), h)) {
      std::cout << "spill record " << evt.id() << ": none" << std::endl;
      return;
    }
    std::cout << "spill record " << evt.id() << ": sec " << h->spilltimesec << " nsec " << h->spilltimensec
              << " dt " << h->deltaspilltimensec << " pot " << h->spillpot << " good " << h->goodbeam
              << std::endl;
  }
  void endSubRun(const art::SubRun& sr) override
  {
    const auto pot = sr.getValidHandle<sumdata::POTSum>(art::InputTag(fLabel));
    std::cout << "exposure subrun " << sr.subRun() << ": pot " << pot->totpot << " good pot " << pot->totgoodpot
              << " spills " << pot->totspills << " good spills " << pot->goodspills << std::endl;
  }

private:
  std::string fLabel;
};

}  // namespace filtertest

DEFINE_ART_MODULE(filtertest::SpillRecordPrinter)
