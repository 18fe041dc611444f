// The slow-monopole decision printout in in-process jobs.
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawTrigger.h"
#include "TriggerHits/DAQHit.h"
#include "art/Testing/TestJob.h"

namespace {

using onyxddt::TDC;
using onyxddt::TriggerDecision;
using Decisions = std::vector<TriggerDecision>;

constexpr uint64_t kStart = 1ull << 36;

struct Event {
  std::size_t triggers = 1;
  bool withDecisions = true;
  Decisions decisions;
  bool withHits = true;
};

std::string RunAna(const Event& in)
{
  art::test::TestJob job("process_name: T physics: { analyzers: { ana: { module_type: SlowMonopoleAna } } e: [ana] }");
  auto& ev = job.addEvent({1, 0, 7});
  std::vector<rawdata::RawTrigger> triggers(in.triggers);
  for (auto& t : triggers) t.fTriggerTimingMarker_TimeStart = kStart;
  ev.put("daq", "", "T0", std::make_unique<std::vector<rawdata::RawTrigger>>(triggers));
  if (in.withDecisions) ev.put("smmtrigger", "", "T0", std::make_unique<Decisions>(in.decisions));
  if (in.withHits) ev.put("smmhighadcfilter", "HEHits", "T0", std::make_unique<std::vector<onyxddt::DAQHit>>(3));
  testing::internal::CaptureStdout();
  std::string err;
  try {
    job.run();
  }
  catch (const std::exception& e) {
    err = e.what();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  return err.empty() ? out : "error: " + err;
}

TEST(SlowMonopoleAna, Printout)
{
  const onyxddt::TriggerMask mask(daqdataformats::TRIG_ID_DATA_SLOWMONO);
  struct Case {
    const char* what;
    Event event;
    std::string expect;
  };
  const Case cases[] = {
      {"no decisions, no hits", {1, false, {}, false}, "KR: No Trigger Decision!\n"},
      {"empty decisions", {1, true, {}, true}, "KR: Triggered Event 7\nKR:  N Hits      = 3\nKR:  N Decisions = 0\n"},
      {"one decision",
       {1, true, {TriggerDecision(TDC(kStart - 600 + 64), TDC(1200 + 128), mask, 1)}, true},
       "KR: Triggered Event 7\nKR:  N Hits      = 3\nKR:  N Decisions = 1\nKR:     t0 = 1\nKR:     t1 = 3\n\n"},
      {"before the trigger",
       {1, true, {TriggerDecision(TDC(kStart - 600 - 64 - 600), TDC(1200), mask, 1)}, true},
       ""},
  };
  for (const auto& c : cases) {
    const std::string out = RunAna(c.event);
    if (std::string(c.what) == "before the trigger")
      EXPECT_NE(out.find("KR:     t0 = 2.8823"), std::string::npos) << out;  // wrapped: near 2^64 ticks
    else
      EXPECT_EQ(out, c.expect) << c.what;
  }
}

TEST(SlowMonopoleAna, BrokenInput)
{
  for (std::size_t n : {std::size_t(0), std::size_t(2)}) {
    const std::string out = RunAna({n, true, {}, true});
    EXPECT_NE(out.find("raw_triggers->size() == 1"), std::string::npos) << out;
  }
  EXPECT_NE(RunAna({1, true, {}, false}).find("error: "), std::string::npos);  // decisions without hits
}

}  // namespace
