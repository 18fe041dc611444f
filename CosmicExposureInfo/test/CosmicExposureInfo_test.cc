// The cosmic exposure of each subrun: sum of its triggers' readout windows.
#include <gtest/gtest.h>

#include "RawData/RawTrigger.h"
#include "SummaryData/CosmicExposure.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Testing/TestJob.h"

namespace cosmictest {
std::vector<double> gTotals;
// Reads each subrun's exposure after the producer has put it.
class ExposureReader : public art::EDAnalyzer {
public:
  explicit ExposureReader(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event&) override {}
  void endSubRun(const art::SubRun& sr) override
  {
    art::Handle<sumdata::CosmicExposure> h;
    gTotals.push_back(sr.getByLabel(art::InputTag("exposure"), h) ? h->totlivetime : -1);
  }
};
}  // namespace cosmictest
DEFINE_ART_MODULE(cosmictest::ExposureReader)

namespace {

std::unique_ptr<std::vector<rawdata::RawTrigger>> Triggers(std::vector<uint32_t> lengths)
{
  auto v = std::make_unique<std::vector<rawdata::RawTrigger>>();
  for (uint32_t l : lengths) {
    rawdata::RawTrigger t;
    t.fTriggerRange_TriggerLength = l;
    v->push_back(t);
  }
  return v;
}

const char* kJob = R"(process_name: T
  physics: { producers: { exposure: { module_type: CosmicExposureInfo } }
             analyzers: { read: { module_type: ExposureReader } }
             p: [exposure] e: [read] trigger_paths: [p] end_paths: [e] })";

TEST(CosmicExposureInfo, SumsPerSubrun)
{
  art::test::TestJob job(kJob);
  for (int e = 1; e <= 3; ++e) job.addEvent({1, 1, static_cast<unsigned>(e)}).put("daq", "", "DAQ", Triggers({1000}));
  job.addEvent({1, 2, 4}).put("daq", "", "DAQ", Triggers({}));                       // no trigger
  job.addEvent({1, 3, 5}).put("daq", "", "DAQ", Triggers({4294967295u, 10, 20}));   // several, no wrap
  cosmictest::gTotals.clear();
  job.run();
  ASSERT_EQ(cosmictest::gTotals.size(), 3u);
  EXPECT_DOUBLE_EQ(cosmictest::gTotals[0], 0.0015);
  EXPECT_EQ(cosmictest::gTotals[1], 0);  // the second subrun starts from 0
  EXPECT_NEAR(cosmictest::gTotals[2], 4294967325.0 * 5e-07, 1e-9);
}

TEST(CosmicExposureInfo, MissingTriggersEndTheJob)
{
  art::test::TestJob job(kJob);
  job.addEvent({1, 1, 1});
  EXPECT_ANY_THROW(job.run());
}

}  // namespace
