// Test producer: matching inputs taken from a library event tree ("TreeFile", raw charges), the
// next "PerEvent"[i] entries in event i of the job (the list repeats), so that runs hold known
// numbers of trials.
#include <memory>
#include <string>
#include <vector>

#include "LEM/LEMInput.h"
#include "LEM/func/EventSummary.h"

#include "TFile.h"
#include "TTree.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemTrialInputs : public art::EDProducer {
 public:
  explicit LemTrialInputs(const fhicl::ParameterSet& p)
      : EDProducer(p), fPerEvent(p.get<std::vector<int>>("PerEvent")) {
    produces<std::vector<lem::LEMInput>>();
    const std::string name = p.get<std::string>("TreeFile");
    TFile f(name.c_str());
    TTree* t = dynamic_cast<TTree*>(f.Get("makelib/tree"));
    if (!t) throw cet::exception("LemTrialInputs") << name << ": no tree \"makelib/tree\"";
    const double power = lem::EventSummary::fgChargePower, decay = lem::EventSummary::fgDecayRate;
    lem::EventSummary::fgChargePower = 1;
    lem::EventSummary::fgDecayRate = 0;
    lem::EventSummary::InitFromTree(t);
    for (long i = 0; i < t->GetEntries(); ++i) {
      const lem::EventSummary s = lem::EventSummary::FromTree(t, i, false);
      if (s.nhits == 0) continue;
      lem::LEMInput in;
      in.hits.assign(s.hits, s.hits + s.nhits);
      for (lem::LiteHit& h : in.hits) h.partIdx = 255;
      in.totalGeV = s.trueEVis;
      fStore.push_back(std::move(in));
    }
    lem::EventSummary::fgChargePower = power;
    lem::EventSummary::fgDecayRate = decay;
    if (fStore.empty() || fPerEvent.empty()) throw cet::exception("LemTrialInputs") << name << ": no trials";
  }

  void produce(art::Event& evt) override {
    auto out = std::make_unique<std::vector<lem::LEMInput>>();
    for (int k = 0; k < fPerEvent[fEvent % fPerEvent.size()]; ++k) out->push_back(fStore[fNext++ % fStore.size()]);
    ++fEvent;
    evt.put(std::move(out));
  }

 private:
  std::vector<int> fPerEvent;
  std::vector<lem::LEMInput> fStore;
  size_t fNext = 0, fEvent = 0;
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemTrialInputs)
