// The trigger hit-list study: sliding-window counts, per-slice histograms in the three input
// shapes, the mean time of a full window, and its configuration check.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawTrigger.h"
#include "TFile.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TKey.h"
#include "TList.h"
#include "TriggerHits/DAQHit.h"
#include "ZIRAnalysis/func/HitDensity.h"
#include "art/Testing/TestJob.h"

namespace {

using daqchannelmap::DAQChannelMap;
using onyxddt::DAQHit;
using onyxddt::HitList;

constexpr uint64_t kStart = (5ull << 32) + 1000;  // the trigger start; low 32 bits 1000

DAQHit Hit(unsigned plane, unsigned cell, int64_t relative, uint16_t adc = 100)
{
  const auto chan = DAQChannelMap::getInstance(2)->ToDChan(DAQChannelMap::encodeLChan(2, plane, cell));
  return DAQHit(2, chan, onyxddt::ADC(adc), onyxddt::TDC(uint64_t(int64_t(kStart) + relative)));
}

TEST(SlidingWindowCounts, Windows)
{
  struct Case {
    std::vector<int32_t> times;
    int32_t window;
    std::vector<int32_t> counts;
  };
  const Case cases[] = {
      {{0, 30, 100}, 50, {2, 0, 1}},  // windows at 0, 40, 80
      {{5, 5}, 50, {}},               // equal smallest and largest: no window
      {{-200, -150, -60}, 50, {2, 1, 0, 1}},
      {{0, 40, 40, 80}, 50, {3, 3}},  // both window ends included
      {{0, 30, 100}, 100, {3, 1}},  // windows at 0 and 90
  };
  for (const auto& c : cases) {
    std::vector<int32_t> got;
    onyxddt::SlidingWindowCounts(c.times, c.times.front(), c.times.back(), c.window, 10,
                                 [&](int32_t n) { got.push_back(n); });
    EXPECT_EQ(got, c.counts);
  }
  EXPECT_THROW(onyxddt::SlidingWindowCounts({1, 2}, 1, 2, 10, 10, [](int32_t) {}), std::invalid_argument);
}

/// Two slices: three x hits at relative times 0, 30, 100 (planes 3, 5, 9; cells 10, 12, 20) and
/// one y hit before the trigger (plane 4, cell 7, time -500), plus a hit of view code... (none).
std::vector<HitList> Slices()
{
  return {{Hit(5, 12, 30, 200), Hit(3, 10, 0, 100), Hit(9, 20, 100, 300)}, {Hit(4, 7, -500, 50)}};
}

std::string JobText(const std::string& file, const std::string& format)
{
  std::string text = "process_name: T services: { TFileService: { fileName: \"" + file + "\" } } physics: { analyzers: {";
  const std::vector<std::string> formats =
      format.empty() ? std::vector<std::string>{"HitList", "Grouped", "Vector"} : std::vector<std::string>{format};
  for (const std::string& f : formats)
    text += " ana" + f + ": { module_type: HitsAna HitsModuleLabel: \"trig\" HitsInstanceLabel: \"" +
            (f == "HitList" ? "flat" : "") + "\" HitsFormat: \"" + f + "\" RawDigitLabel: \"daq\" Verbose: false }";
  return text + " } e: [" + (format.empty() ? "anaHitList, anaGrouped, anaVector" : "ana" + format) + "] }";
}

void AddEvent(art::test::TestJob& job, unsigned event)
{
  auto& ev = job.addEvent({1, 0, event});
  const auto slices = Slices();
  HitList flat;
  for (const auto& s : slices) flat.insert(flat.end(), s.begin(), s.end());
  ev.put("trig", "flat", "Trig", std::make_unique<HitList>(slices[0]));
  ev.put("trig", "", "Trig", std::make_unique<onyxddt::GroupedHitList<onyxddt::TDC>>(flat, std::vector<std::size_t>{0, 3, 4}));
  ev.put("trig", "", "Trig", std::make_unique<std::vector<HitList>>(slices));
  std::vector<rawdata::RawTrigger> t(1);
  t[0].fTriggerTimingMarker_TimeStart = kStart;
  ev.put("daq", "", "Trig", std::make_unique<std::vector<rawdata::RawTrigger>>(t));
}

struct Job {
  std::unique_ptr<TFile> file;
  std::string out;
};

Job RunJob(const std::string& name, const std::string& format = "")
{
  const std::string path = testing::TempDir() + name + ".root";
  std::remove(path.c_str());
  Job j;
  testing::internal::CaptureStdout();
  {
    art::test::TestJob job(JobText(path, format));
    AddEvent(job, 1);
    AddEvent(job, 2);
    job.run();
  }
  j.out = testing::internal::GetCapturedStdout();
  j.file.reset(TFile::Open(path.c_str()));
  return j;
}

double Bin(TFile& f, const std::string& hist, double x)
{
  auto* h = dynamic_cast<TH1*>(f.Get(hist.c_str()));
  if (!h) {
    ADD_FAILURE() << hist;
    return -1;
  }
  return h->GetBinContent(h->FindBin(x));
}

TEST(HitsAna, HistogramsOfTheThreeShapes)
{
  Job j = RunJob("hitsana");
  ASSERT_TRUE(j.file && !j.file->IsZombie());
  for (const char* dir : {"anaHitList", "anaGrouped", "anaVector"}) {
    auto* d = j.file->GetDirectory(dir);
    ASSERT_NE(d, nullptr) << dir;
    int n1 = 0, n2 = 0;
    TIter next(d->GetListOfKeys());
    while (auto* key = static_cast<TKey*>(next())) {
      const std::string cls = key->GetClassName();
      n1 += cls == "TH1F";
      n2 += cls == "TH2F";
    }
    EXPECT_EQ(n1, 44) << dir;
    EXPECT_EQ(n2, 2) << dir;
  }
  TFile& f = *j.file;
  // Slice 0 in every shape: three x hits.
  for (const char* dir : {"anaHitList/", "anaGrouped/", "anaVector/"}) {
    const std::string d = dir;
    // Windows of 2, 0 and 1 hits per event, all in the first 5-wide bin.
    EXPECT_EQ(dynamic_cast<TH1*>(f.Get((d + "HitDensity_per_50TDC").c_str()))->GetEntries(), 6) << d;
    EXPECT_EQ(dynamic_cast<TH1*>(f.Get((d + "HitDensity_per_50TDC").c_str()))->GetMean(), 1) << d;
    EXPECT_EQ(Bin(f, d + "Hit_dTDC", 30), 2) << d;
    EXPECT_EQ(Bin(f, d + "Hit_dTDC", 70), 2) << d;
    EXPECT_EQ(Bin(f, d + "Hit_max_dTDC", 70), 2) << d;
    EXPECT_EQ(Bin(f, d + "Hit_max_dZ", 4), 2) << d;
    EXPECT_EQ(Bin(f, d + "Hit_max_dX", 8), 2) << d;
    EXPECT_EQ(Bin(f, d + "dX", 10), 2) << d;
    EXPECT_EQ(Bin(f, d + "dZ", 6), 2) << d;
    EXPECT_EQ(Bin(f, d + "SumADC", 600), 2) << d;
    EXPECT_EQ(Bin(f, d + "MeanADC", 200), 2) << d;
    EXPECT_EQ(Bin(f, d + "dTDC", 100), 2) << d;
    EXPECT_EQ(Bin(f, d + "XMin", 10), 2) << d;
    EXPECT_EQ(Bin(f, d + "XMax", 20), 2) << d;
    EXPECT_EQ(Bin(f, d + "CutFlow", 0), 2) << d;  // two events
  }
  // The flat list holds one slice per event; the other shapes two.
  EXPECT_EQ(Bin(f, "anaHitList/NSlices", 1), 2);
  EXPECT_EQ(Bin(f, "anaVector/NSlices", 2), 2);
  EXPECT_EQ(Bin(f, "anaGrouped/NSlices", 2), 2);
  EXPECT_EQ(Bin(f, "anaVector/CutFlow", 2), 8);  // hits seen
  // Slice 1: a lone y hit before the trigger. Only x hits: dY, YMin, YMax, Hit_max_dY get 0.
  EXPECT_EQ(Bin(f, "anaVector/TDC", -500), 2);
  EXPECT_EQ(Bin(f, "anaVector/dTDC", 0), 2);
  EXPECT_EQ(Bin(f, "anaVector/Hit_max_dTDC", 0), 2);
  EXPECT_EQ(Bin(f, "anaVector/NHitsYZ", 0), 2);
  EXPECT_EQ(Bin(f, "anaVector/YMin", 0), 2);
  EXPECT_EQ(Bin(f, "anaVector/Hit_max_dY", 0), 4);
  EXPECT_EQ(Bin(f, "anaHitList/Hit_max_dY", 0), 2);
  EXPECT_EQ(dynamic_cast<TH1*>(f.Get("anaVector/Hit_dTDC"))->GetEntries(), 4);  // no pair in slice 1
  EXPECT_NE(j.out.find("\tNumber of hits seen:            8\n"), std::string::npos) << j.out;
}

TEST(HitsAna, MeanTimeOfAFullWindow)
{
  // 130000 hits spread evenly over a 550 us window (35200 ticks): the time sum passes 2^31.
  const std::string path = testing::TempDir() + "hitsana_full.root";
  std::remove(path.c_str());
  constexpr int kHits = 130000, kTicks = 35200;
  HitList slice;
  slice.reserve(kHits);
  double sum = 0;
  for (int i = 0; i < kHits; ++i) {
    const int t = int(int64_t(i) * kTicks / kHits);
    slice.push_back(Hit(3 + i % 100, i % 300, t));
    sum += t;
  }
  testing::internal::CaptureStdout();
  {
    art::test::TestJob job(JobText(path, "HitList"));
    auto& ev = job.addEvent({1, 0, 1});
    ev.put("trig", "flat", "Trig", std::make_unique<HitList>(slice));
    std::vector<rawdata::RawTrigger> t(1);
    t[0].fTriggerTimingMarker_TimeStart = kStart;
    ev.put("daq", "", "Trig", std::make_unique<std::vector<rawdata::RawTrigger>>(t));
    job.run();
  }
  testing::internal::GetCapturedStdout();
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  ASSERT_TRUE(f && !f->IsZombie());
  auto* mean = dynamic_cast<TH1*>(f->Get("anaHitList/MeanTDC"));
  ASSERT_NE(mean, nullptr);
  ASSERT_EQ(mean->GetEntries(), 1);
  EXPECT_NEAR(mean->GetMean(), sum / kHits, 1e-6);
  EXPECT_EQ(mean->GetBinContent(mean->FindBin(sum / kHits)), 1);
}

TEST(HitsAna, UnknownFormatNamesTheAllowedValues)
{
  const std::string path = testing::TempDir() + "hitsana_flat.root";
  testing::internal::CaptureStdout();
  std::string err;
  try {
    art::test::TestJob job(JobText(path, "Flat"));
    AddEvent(job, 1);
    job.run();
  }
  catch (const std::exception& e) {
    err = e.what();
  }
  testing::internal::GetCapturedStdout();
  for (const char* v : {"\"Flat\"", "\"HitList\"", "\"Grouped\"", "\"Vector\""}) EXPECT_NE(err.find(v), std::string::npos) << err;
}

}  // namespace
