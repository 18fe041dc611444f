// Test producer: a subrun's protons on target ("GoodPOT") for the study module's second job.
#include <memory>

#include "SummaryData/POTSum.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/SubRun.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshowertest {

class PutPot : public art::EDProducer {
public:
  explicit PutPot(const fhicl::ParameterSet& p) : fGoodPot(p.get<double>("GoodPOT"))
  {
    produces<sumdata::POTSum, art::InSubRun>();
  }
  void produce(art::Event&) override {}
  void endSubRun(art::SubRun& sr) override
  {
    auto pot = std::make_unique<sumdata::POTSum>();
    pot->totpot = pot->totgoodpot = fGoodPot;
    sr.put(std::move(pot));
  }

private:
  double fGoodPot;
};

}  // namespace qwshowertest

DEFINE_ART_MODULE(qwshowertest::PutPot)
