// The two converter modules in in-process jobs: hits from digits, digits and the synthetic trigger
// from hits, the run summary from the input file name, and the refusals of broken input.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "SummaryData/RunData.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Testing/TestJob.h"

namespace {

using daqchannelmap::DAQChannelMap;
using Digits = std::vector<rawdata::RawDigit>;
using Triggers = std::vector<rawdata::RawTrigger>;
using Hits = std::vector<onyxddt::DAQHit>;

constexpr int kFar = 2;

rawdata::RawDigit Digit(unsigned plane, unsigned cell, int16_t adc, int32_t tdc)
{
  return rawdata::RawDigit(DAQChannelMap::encodeLChan(kFar, plane, cell), 0, {adc}, tdc);
}

Triggers TriggerAt(uint64_t start, std::size_t n = 1)
{
  Triggers t(n);
  for (auto& x : t) x.fTriggerTimingMarker_TimeStart = start;
  return t;
}

const char* kToHits =
    "process_name: T services: { CMap: { Detector: \"NearDet\" } } "
    "physics: { producers: { hits: { module_type: RawDigit2DAQHit RawDigitLabel: \"daq\" } } p: [hits] }";

/// Runs kToHits on one event of run 1 with the given digits, triggers and (optionally) RunData.
std::string RunToHits(Digits digits, Triggers triggers, bool withRunData, std::function<void(const art::Event&)> check)
{
  art::test::TestJob job(kToHits);
  auto& ev = job.addEvent({1, 0, 1});
  ev.put("daq", "", "Sim", std::make_unique<Digits>(std::move(digits)));
  ev.put("daq", "", "Sim", std::make_unique<Triggers>(std::move(triggers)));
  if (withRunData)
    job.runProducts(1).put("geom", "", "Sim", std::make_unique<sumdata::RunData>(onyxdaq::cnv::kFARDET, "fardet-2013", ""));
  job.onEvent(std::move(check));
  try {
    job.run();
  }
  catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(RawDigit2DAQHit, OneHitPerDigitInDigitOrder)
{
  const Digits digits = {Digit(5, 9, -1, -5), Digit(5, 9, -1, -5), Digit(1, 3, 700, 2000)};
  std::size_t seen = 0;
  const std::string ok = RunToHits(digits, TriggerAt(1000), true, [&](const art::Event& e) {
    const auto hits = e.getValidHandle<Hits>("hits");
    ASSERT_EQ(hits->size(), 3u);
    const auto* far = DAQChannelMap::getInstance(kFar);
    struct Expect {
      unsigned plane, cell, adc;
      uint64_t tdc;
    };
    const Expect expect[] = {{5, 9, 65535, 995}, {5, 9, 65535, 995}, {1, 3, 700, 3000}};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& h = (*hits)[i];
      EXPECT_EQ(h.Plane().val, expect[i].plane);
      EXPECT_EQ(h.Cell().val, expect[i].cell);
      EXPECT_EQ(h.ADC().val, expect[i].adc);
      EXPECT_EQ(h.TDC().val, expect[i].tdc);
      EXPECT_EQ(h.DetID(), kFar);  // the run's detector, not the service's configured one
      EXPECT_EQ(h.Chan(), far->ToDChan(DAQChannelMap::encodeLChan(kFar, expect[i].plane, expect[i].cell)));
    }
    EXPECT_EQ((*hits)[0], (*hits)[1]);
    ++seen;
  });
  EXPECT_EQ(ok, "");
  EXPECT_EQ(seen, 1u);
}

TEST(RawDigit2DAQHit, EmptyDigitsGiveAnEmptyList)
{
  bool seen = false;
  EXPECT_EQ(RunToHits({}, TriggerAt(77), true, [&](const art::Event& e) {
              EXPECT_TRUE(e.getValidHandle<Hits>("hits")->empty());
              seen = true;
            }),
            "");
  EXPECT_TRUE(seen);
}

TEST(RawDigit2DAQHit, BrokenInputEndsTheJobNamingTheFault)
{
  rawdata::RawDigit noTime = Digit(2, 4, 10, 0);
  noTime.fTDC.clear();
  struct Case {
    const char* what;
    Digits digits;
    Triggers triggers;
    bool runData;
    std::vector<std::string> quoted;
  };
  const Case cases[] = {
      {"no RunData", {Digit(1, 1, 1, 1)}, TriggerAt(0), false, {"!rdcol.empty()", "RawDigit2DAQHit"}},
      {"no trigger", {Digit(1, 1, 1, 1)}, TriggerAt(0, 0), true, {"RawTriggers->size()==1", "0 raw triggers"}},
      {"two triggers", {Digit(1, 1, 1, 1)}, TriggerAt(0, 2), true, {"RawTriggers->size()==1", "2 raw triggers"}},
      {"digit without TDC", {Digit(1, 1, 1, 1), noTime}, TriggerAt(0), true,
       {"raw digit 1", "plane 2 cell 4", "no TDC value"}},
      {"channel the detector lacks", {Digit(900, 0, 1, 1)}, TriggerAt(0), true,
       {"detector 2", "plane 900, cell 0"}},
  };
  for (const auto& c : cases) {
    const std::string err = RunToHits(c.digits, c.triggers, c.runData, [](const art::Event&) { ADD_FAILURE(); });
    for (const auto& q : c.quoted) EXPECT_NE(err.find(q), std::string::npos) << c.what << ": " << err;
  }
}

/// Writes `file` holding the hits RawDigit2DAQHit makes of two far-detector digits in each of
/// events 10 and 11 of run 1, subrun 2.
void WriteHitFile(const std::string& file)
{
  art::test::TestJob job(std::string(kToHits).replace(std::string(kToHits).find("p: [hits] }"), 11,
                                                      "p: [hits] o: [out] } outputs: { out: { module_type: RootOutput "
                                                      "fileName: \"" + file + "\" } }"));
  for (unsigned e : {10u, 11u}) {
    auto& ev = job.addEvent({1, 2, e});
    ev.put("daq", "", "Sim", std::make_unique<Digits>(Digits{Digit(7, 30, -1, 5), Digit(8, 31, 200, -3)}));
    ev.put("daq", "", "Sim", std::make_unique<Triggers>(TriggerAt((1ull << 32) * e)));
  }
  job.runProducts(1).put("geom", "", "Sim", std::make_unique<sumdata::RunData>(onyxdaq::cnv::kFARDET, "fardet-2013", ""));
  job.run();
}

std::string ReadWithDAQHit2Raw(const std::string& file, bool addRunInfo, std::function<void(const art::Event&)> check)
{
  art::test::TestJob job("process_name: B services: { CMap: { Detector: \"FarDet\" } } "
                         "source: { module_type: RootInput fileNames: [\"" + file + "\"] } "
                         "physics: { producers: { raw: { module_type: DAQHit2Raw DAQHitInput: \"hits\" AddRunInfo: " +
                         std::string(addRunInfo ? "true" : "false") + " } } p: [raw] }");
  job.onEvent(std::move(check));
  try {
    job.run();
  }
  catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(DAQHit2Raw, DigitsTriggerAndRunSummaryFromHits)
{
  WriteHitFile("conv_fardet_a.root");
  int seen = 0;
  const std::string err = ReadWithDAQHit2Raw("conv_fardet_a.root", true, [&](const art::Event& e) {
    const auto digits = e.getValidHandle<Digits>("raw");
    ASSERT_EQ(digits->size(), 2u);
    const rawdata::RawDigit expect[] = {Digit(7, 30, -1, 5), Digit(8, 31, 200, -3)};
    for (std::size_t i = 0; i < 2; ++i) {
      const auto& d = (*digits)[i];
      EXPECT_EQ(d.Channel(), expect[i].Channel());
      EXPECT_EQ(d.DaqChannel(), 0u);
      EXPECT_EQ(d.NADC(), 1u);
      EXPECT_EQ(d.ADC(0), expect[i].ADC(0));
      EXPECT_EQ(d.TDC(), expect[i].TDC());  // the trigger start is a multiple of 2^32
      EXPECT_TRUE(d.IsMC());
    }
    const auto triggers = e.getValidHandle<Triggers>("raw");
    ASSERT_EQ(triggers->size(), 1u);
    EXPECT_TRUE(triggers->front().fTriggerMask_MCBit);
    EXPECT_EQ(triggers->front().fTriggerRange_TriggerLength, 0u);
    EXPECT_EQ(triggers->front().fTriggerTimingMarker_TimeStart,
              2019643264000000ull + 2 * 5529600000000ull + e.event() * 6400000ull);
    std::vector<art::Handle<sumdata::RunData>> runData;
    e.getRun().getManyByType(runData);
    bool found = false;
    for (const auto& h : runData)
      if (h.provenance()->moduleLabel() == "raw") {
        found = true;
        EXPECT_EQ(h->DetId(), onyxdaq::cnv::kFARDET);
        EXPECT_EQ(h->DetGeometryBaseName(), "fardet-2013");
        EXPECT_EQ(h->DetGDMLInfo(), "");
      }
    EXPECT_TRUE(found);
    ++seen;
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(seen, 2);
}

TEST(DAQHit2Raw, WithoutRunInfoChannelsAreOfDetectorZero)
{
  WriteHitFile("conv_plain.root");
  int seen = 0;
  EXPECT_EQ(ReadWithDAQHit2Raw("conv_plain.root", false, [&](const art::Event& e) {
              const auto digits = e.getValidHandle<Digits>("raw");
              ASSERT_EQ(digits->size(), 2u);
              EXPECT_EQ((*digits)[0].Channel(), DAQChannelMap::encodeLChan(0, 7, 30));
              std::vector<art::Handle<sumdata::RunData>> runData;
              e.getRun().getManyByType(runData);
              for (const auto& h : runData) EXPECT_NE(h.provenance()->moduleLabel(), "raw");
              ++seen;
            }),
            "");
  EXPECT_EQ(seen, 2);
  // With "AddRunInfo" a file name that names no detector is refused, naming the file.
  const std::string err = ReadWithDAQHit2Raw("conv_plain.root", true, [](const art::Event&) { ADD_FAILURE(); });
  EXPECT_NE(err.find("\"conv_plain.root\" names no detector"), std::string::npos) << err;
}

TEST(DAQHit2Raw, EmptyHitListStillGetsOneTrigger)
{
  art::test::TestJob job("process_name: B services: { CMap: { Detector: \"FarDet\" } } "
                         "physics: { producers: { raw: { module_type: DAQHit2Raw DAQHitInput: \"hits\" AddRunInfo: false } } p: [raw] }");
  job.addEvent({1, 0, 3}).put("hits", "", "A", std::make_unique<Hits>());
  bool seen = false;
  job.onEvent([&](const art::Event& e) {
    EXPECT_TRUE(e.getValidHandle<Digits>("raw")->empty());
    EXPECT_EQ(e.getValidHandle<Triggers>("raw")->size(), 1u);
    seen = true;
  });
  job.run();
  EXPECT_TRUE(seen);
}

}  // namespace
