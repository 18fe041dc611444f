// The cluster truth composition check and the hit pulse-shape check in in-process jobs with a
// fed back-tracker: particle lists per cluster against the event, noise hits, the service's
// warnings, recorded data; and the sample-based pulse height, time and noise tag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MCCheckOut/test/TruthEventFill.h"
#include "TFile.h"
#include "TTree.h"

namespace {

using chktest::PlannedEvent;
using chktest::PlannedHit;

struct ClusterEntry {
  int nhits, totADC;
  bool view;
  double tmin, tmax;
  std::vector<float> trueHits, totTrueHits, trueADC, totTrueADC, trueTmin, trueTmax, trueEnergy;
};

std::vector<ClusterEntry> ReadClusterTruth(const std::string& path)
{
  std::vector<ClusterEntry> out;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("ana/ClusterTruth")) : nullptr;
  if (!tree) {
    ADD_FAILURE() << "no ClusterTruth in " << path;
    return out;
  }
  ClusterEntry e{};
  std::vector<float>*lists[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  const char* names[7] = {"TrueHits", "totTrueHits", "TrueADC", "totTrueADC", "TrueTmin", "TrueTmax", "TrueEnergy"};
  tree->SetBranchAddress("Nhits", &e.nhits);
  tree->SetBranchAddress("totADC", &e.totADC);
  tree->SetBranchAddress("view", &e.view);
  tree->SetBranchAddress("Tmin", &e.tmin);
  tree->SetBranchAddress("Tmax", &e.tmax);
  for (int k = 0; k < 7; ++k) tree->SetBranchAddress(names[k], &lists[k]);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    ClusterEntry c = e;
    std::vector<float>* dst[7] = {&c.trueHits, &c.totTrueHits, &c.trueADC, &c.totTrueADC, &c.trueTmin, &c.trueTmax,
                                  &c.trueEnergy};
    for (int k = 0; k < 7; ++k) *dst[k] = *lists[k];
    out.push_back(c);
  }
  // the tree owns the lists it allocated
  return out;
}

PlannedHit Hit(int plane, int cell, float tns, int16_t adc, geo::View_t view = geo::kX)
{
  return PlannedHit{plane, cell, view, tns, {adc}};
}

/// Particles 1 (2 GeV) and 2 (1 GeV); hits 0-4 of particle 1, 5 and 7 without light, 6 of
/// particle 2; plus hit 8 of particle 3 (0.5 GeV), which `withThird` adds.
PlannedEvent ClusterEvent()
{
  PlannedEvent ev;
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 2, 2}}, {2, 211, {0, 0, 0, 0}, {0, 0.9, 0, 1}},
                  {3, 2212, {0, 0, 0, 0}, {0, 0, 0.2, 0.5}}};
  const float t[9] = {100, 110, 90, 130, 140, 5000, 120, 7000, 150};
  for (int i = 0; i < 9; ++i) ev.hits.push_back(Hit(i % 2, 10 + i, t[i], int16_t(10 * (i + 1)), i % 2 ? geo::kY : geo::kX));
  for (int i : {0, 1, 2, 3, 4}) ev.signals.push_back({i % 2, 10 + i, 1, t[i] - 5, 20});
  ev.signals.push_back({0, 16, 2, t[6] - 5, 20});
  ev.signals.push_back({0, 18, 3, t[8] - 5, 20});
  return ev;
}

int Count(const std::string& text, const std::string& what)
{
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ClusterEva, ParticlesOfClustersAgainstTheEvent)
{
  PlannedEvent ev = ClusterEvent();
  ev.hits.pop_back();  // no particle 3 here
  ev.clusters = {{0, 1, 2, 5, 6}, {3, 4}, {}, {3}};
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const auto path = chktest::RunTruthJob({ev}, "module_type: ClusterEva CellHitInput: generator ClusterInput: slices",
                                         "clustereva.root");
  const std::string log = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  const auto entries = ReadClusterTruth(path);
  ASSERT_EQ(entries.size(), 4u);

  // Cluster 0 (x hits first: 0, 2, 6, then y hits 1, 5): the noise hit 5 counts in the
  // totals and times only; particle 1 made 3 of its hits and 5 of the event's.
  const ClusterEntry& a = entries[0];
  EXPECT_EQ(a.nhits, 5);
  EXPECT_EQ(a.totADC, 10 + 20 + 30 + 60 + 70);
  EXPECT_DOUBLE_EQ(a.tmin, 90);
  EXPECT_DOUBLE_EQ(a.tmax, 5000);
  EXPECT_FALSE(a.view);  // first hit in x
  EXPECT_EQ(a.trueHits, (std::vector<float>{3, 1}));
  EXPECT_EQ(a.totTrueHits, (std::vector<float>{5, 1}));
  EXPECT_EQ(a.trueADC, (std::vector<float>{10 + 20 + 30, 70}));
  EXPECT_EQ(a.totTrueADC, (std::vector<float>{150, 70}));
  EXPECT_EQ(a.trueTmin, (std::vector<float>{90, 120}));
  EXPECT_EQ(a.trueTmax, (std::vector<float>{140, 120}));
  EXPECT_EQ(a.trueEnergy, (std::vector<float>{2, 1}));
  // Cluster 1 holds particle 1's other hits: an element of its own.
  const ClusterEntry& b = entries[1];
  EXPECT_EQ(b.trueHits, (std::vector<float>{2}));
  EXPECT_EQ(b.totTrueHits, (std::vector<float>{5}));
  EXPECT_FALSE(b.view);  // x hits come first: hit 4
  EXPECT_TRUE(entries[3].view);  // y hits only
  EXPECT_EQ(entries[3].trueHits, (std::vector<float>{1}));
  // A cluster without hits: zeros, view true, no particles.
  const ClusterEntry& c = entries[2];
  EXPECT_EQ(c.nhits, 0);
  EXPECT_EQ(c.totADC, 0);
  EXPECT_EQ(c.tmin, 0);
  EXPECT_EQ(c.tmax, 0);
  EXPECT_TRUE(c.view);
  EXPECT_TRUE(c.trueHits.empty());
  // Four new particles in all (two in cluster 0, one each in clusters 1 and 3), each an event-wide pass in
  // which the service warns once for each of the two event hits without light.
  EXPECT_EQ(Count(log, "No photons in this cell are in time with the hit"), 4 * 2) << log;
}

TEST(ClusterEva, ParticleWithoutEventHitsAndRecordedData)
{
  PlannedEvent ev = ClusterEvent();
  ev.clusters = {{0, 8}};
  ev.eventHits = {0, 1, 2, 3, 4, 5, 6, 7};  // the event list lacks particle 3's hit
  PlannedEvent data = ClusterEvent();
  data.simulated = false;
  data.clusters = {{0, 1, 6}};
  data.eventHits = ev.eventHits;
  const auto path = chktest::RunTruthJob({ev, data}, "module_type: ClusterEva CellHitInput: evthits ClusterInput: slices",
                                         "clustereva_third.root");
  const auto entries = ReadClusterTruth(path);
  ASSERT_EQ(entries.size(), 2u);
  const ClusterEntry& a = entries[0];
  ASSERT_EQ(a.trueHits.size(), 2u);  // particle 1 (hit 0), then particle 3 (hit 8), by hit order
  EXPECT_EQ(a.totTrueHits[1], 0);
  EXPECT_EQ(a.totTrueADC[1], 0);
  EXPECT_FLOAT_EQ(a.trueTmin[1], 9e19f);
  EXPECT_FLOAT_EQ(a.trueTmax[1], -9e10f);
  EXPECT_EQ(a.totTrueHits[0], 5);
  const ClusterEntry& d = entries[1];
  EXPECT_EQ(d.nhits, 3);
  EXPECT_TRUE(d.trueHits.empty());
  EXPECT_TRUE(d.trueEnergy.empty());
}

TEST(HitEva, SampleShapes)
{
  struct Case {
    std::vector<int16_t> samples;
    int phMCS, tdcShift;
    bool tag;
  };
  // ADC() is sample 0 here, so each case's first sample is its pulse height.
  const std::vector<Case> cases = {
      {{30, 10, 20, 40}, 30, 32, true},    // one fall at j = 1: shift 32; 5 x 20 >= 30 tags it
      {{100, 100, 90, 80}, 100, 96, false},  // falls at j = 3, 2: drop 10, 50 < 100
      {{100, 100, 40, 20}, 100, 96, true},   // drop 60: 300 >= 100 with a fall
      {{-5, 10, 20, 30}, -5, 0, false},      // ADC() below 0, rising: unchanged
      {{100}, 100, 32, true},                // one sample: the rest read 0, a fall at j = 1
      {{10, 20, 30, 40}, 20, 0, false},      // rising: 0 < 10, so s3 - s1 = 20 replaces 10
  };
  PlannedEvent ev;
  for (const Case& c : cases) ev.hits.push_back(PlannedHit{0, 1, geo::kX, 100, c.samples, 1000});
  PlannedEvent data = ev;
  data.simulated = false;
  const auto path = chktest::RunTruthJob({ev, data}, "module_type: HitEva CellHitInput: generator", "hiteva.root");
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("ana/HitTruth")) : nullptr;
  ASSERT_TRUE(tree);
  EXPECT_STREQ(tree->GetTitle(), "");
  bool isNoise = false, tag = false;
  int phDCS = 0, phMCS = 0, tdcDCS = 0, tdcMCS = 0;
  tree->SetBranchAddress("isNoise", &isNoise);
  tree->SetBranchAddress("tagAsNoise", &tag);
  tree->SetBranchAddress("ph_DCS", &phDCS);
  tree->SetBranchAddress("ph_MCS", &phMCS);
  tree->SetBranchAddress("tdc_DCS", &tdcDCS);
  tree->SetBranchAddress("tdc_MCS", &tdcMCS);
  ASSERT_EQ(tree->GetEntries(), Long64_t(2 * cases.size()));
  for (std::size_t i = 0; i < 2 * cases.size(); ++i) {
    tree->GetEntry(i);
    const Case& c = cases[i % cases.size()];
    EXPECT_EQ(phDCS, c.samples[0]) << i;
    EXPECT_EQ(phMCS, c.phMCS) << i;
    EXPECT_EQ(tdcDCS, 1000) << i;
    EXPECT_EQ(tdcMCS, 1000 + c.tdcShift) << i;
    EXPECT_EQ(tag, c.tag) << i;
    EXPECT_TRUE(isNoise) << i;  // no photon signals: noise, in simulation and in recorded data
  }
}

}  // namespace
