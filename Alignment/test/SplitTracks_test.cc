// The Deming regression's worked values and guards, and the split-track analyzer on fixture muons
// of the far detector: the track selection (blocks spanned, the whole Y view), the tree entry with
// its sub-tracks, an entry without accepted sub-tracks, the algorithm choice and the geometry tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Alignment/func/DemingFit.h"
#include "TFile.h"
#include "TH1.h"
#include "TTree.h"
#include "art/Testing/TestJob.h"

namespace {

struct Fit {
  double y1, y2, s1, s2;
};

Fit Deming(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w, double sigX,
           double sigY, double x1, double x2)
{
  Fit f{};
  align::DemingRegFit(x, y, w, sigX, sigY, x1, f.y1, x2, f.y2, f.s1, f.s2);
  return f;
}

TEST(DemingRegFit, WorkedValues)
{
  const std::vector<double> x = {0, 1, 2}, y = {1, 3, 5}, w = {1, 1, 1};
  struct Case {
    double sigX, sigY, sig;
  } cases[] = {{1, 1, 3.6514837167}, {5 / std::sqrt(12.), 3 / std::sqrt(12.), 5.2733711802}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sigX);
    const Fit f = Deming(x, y, w, c.sigX, c.sigY, 0, 2);
    EXPECT_NEAR(f.y1, 1, 1e-12);
    EXPECT_NEAR(f.y2, 5, 1e-12);
    EXPECT_NEAR(f.s1, c.sig, 1e-9);
    EXPECT_NEAR(f.s2, c.sig, 1e-9);
  }
  EXPECT_NEAR(std::sqrt(40 / 3.), 3.6514837167, 1e-9);
  // A point of weight 0 changes nothing.
  const Fit base = Deming(x, y, w, 1.2, 0.7, -1, 4);
  const Fit extra = Deming({0, 1, 7, 2}, {1, 3, -20, 5}, {1, 1, 0, 1}, 1.2, 0.7, -1, 4);
  EXPECT_DOUBLE_EQ(extra.y1, base.y1);
  EXPECT_DOUBLE_EQ(extra.y2, base.y2);
  EXPECT_DOUBLE_EQ(extra.s1, base.s1);
  EXPECT_DOUBLE_EQ(extra.s2, base.s2);
  // Points on a line are reproduced for any ratio of the errors.
  for (double sigY : {0.1, 1.0, 10.0}) {
    const Fit f = Deming({-3, 0, 2, 9}, {-5, 1, 5, 19}, {1, 1, 1, 1}, 1, sigY, 10, -10);
    EXPECT_NEAR(f.y1, 21, 1e-9) << sigY;
    EXPECT_NEAR(f.y2, -19, 1e-9) << sigY;
  }
  // A line of zero slope: numerator and denominator 0.
  const Fit flat = Deming({0, 1, 2}, {4, 4, 4}, {1, 1, 1}, 1, 1, 0, 2);
  EXPECT_FALSE(std::isfinite(flat.y1));
}

TEST(DemingRegFitDeathTest, Preconditions)
{
  double a = 1, b = 1, x1 = 0, y1, x2 = 1, y2, s1, s2;
  EXPECT_DEATH(align::DemingRegFit({0, 1}, {0}, {1, 1}, a, b, x1, y1, x2, y2, s1, s2), "x.size\\(\\)==y.size\\(\\)");
  EXPECT_DEATH(align::DemingRegFit({0, 1}, {0, 1}, {1}, a, b, x1, y1, x2, y2, s1, s2), "x.size\\(\\)==w.size\\(\\)");
  EXPECT_DEATH(align::DemingRegFit({0}, {0}, {1}, a, b, x1, y1, x2, y2, s1, s2), "x.size\\(\\)>=2");
}

struct Split {
  long entries = -1, geoEntries = -1;
  std::vector<int> blocks;  // of the first entry
  double trackResEntries = 0;
  std::size_t geoVectorSizes = 99;
};

// One fixture muon from `start` along `dir` through the far detector, split with the settings.
Split RunSplit(const std::string& start, const std::string& dir, const std::string& settings)
{
  const std::string path = testing::TempDir() + "split.root";
  std::remove(path.c_str());
  {
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
#include "SimFixtures/simfixtures.fcl"
#include "TrackFit/trackfit.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} TFileService: { fileName: ")" + path + R"(" } }
physics: {
  producers: { @table::simfix_chain cosmictrack: @local::standard_cosmictrack }
  analyzers: { split: { module_type: SplitTracks TrackInLabel: "cosmictrack" TrackAlgPSet: @local::standard_cosmictrackalg
                        )" + settings + R"( } }
  p: [generator, geantgen, photrans, calhit, slicer, cosmictrack] e: [split] trigger_paths: [p] end_paths: [e]
}
physics.producers.generator: { module_type: StraightGen Mode: "single" PDG: 13 Start: )" +
                         start + " Direction: " + dir + R"( Length: [3000, 3000] KineticEnergy: [4, 4] })");
  job.addEvent({1, 1, 1});
  job.run();
  }
  Split s;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("split/SplitTracks")) : nullptr;
  auto* geo = f ? dynamic_cast<TTree*>(f->Get("split/GeometryInfo")) : nullptr;
  auto* res = f ? dynamic_cast<TH1*>(f->Get("split/xzViewTrkRes")) : nullptr;
  if (!tree || !geo || !res) {
    ADD_FAILURE() << "missing output";
    return s;
  }
  s.entries = long(tree->GetEntries());
  s.geoEntries = long(geo->GetEntries());
  s.trackResEntries = res->GetEntries();
  std::vector<int>* blocks = nullptr;
  tree->SetBranchAddress("subtrk_Block", &blocks);
  if (s.entries > 0) {
    tree->GetEntry(0);
    s.blocks = *blocks;
  }
  std::vector<double>* cx = nullptr;
  geo->SetBranchAddress("blockCenterX", &cx);
  geo->GetEntry(0);
  s.geoVectorSizes = cx ? cx->size() : 99;
  return s;
}

// From above the top, down through the whole height, forward over planes ~60 to ~120 (blocks 1-3).
const char* kStart = "[0, 800, 395]";
const char* kDir = "[0.1, -1, 0.22]";

TEST(SplitTracks, SelectionAndEntries)
{
  struct Case {
    const char* what;
    std::string start, settings;
    long entries;
    std::vector<int> blocks;
  } cases[] = {
    // Block 1 holds only the track's first few planes: its sub-track spans fewer than 8.
    {"three blocks, three required", kStart, "MinBlocksInTrack: 3 MinPlanesInSubCluster: 8", 1, {2, 3}},
    {"three blocks, short sub-tracks allowed", kStart, "MinBlocksInTrack: 3 MinPlanesInSubCluster: 2", 1, {1, 2, 3}},
    {"three blocks, four required", kStart, "MinBlocksInTrack: 4 MinPlanesInSubCluster: 8", 0, {}},
    {"enumeration 2 is the cosmic algorithm too", kStart,
     "MinBlocksInTrack: 3 MinPlanesInSubCluster: 8 TrackingAlgEnumeration: 2", 1, {2, 3}},
    {"no sub-track spans enough planes: the entry is still written", kStart,
     "MinBlocksInTrack: 3 MinPlanesInSubCluster: 40", 1, {}},
    {"starting inside: not across the whole Y view", "[0, 300, 395]", "MinBlocksInTrack: 3 MinPlanesInSubCluster: 8", 0,
     {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Split s = RunSplit(c.start, kDir, c.settings);
    EXPECT_EQ(s.entries, c.entries);
    EXPECT_EQ(s.blocks, c.blocks);
    EXPECT_EQ(s.geoEntries, 1);
    EXPECT_EQ(s.geoVectorSizes, 0u);
    if (c.entries == 0) EXPECT_EQ(s.trackResEntries, 0);
  }
}

TEST(SplitTracks, WindowAlgorithmNeedsItsKeys)
{
  try {
    RunSplit(kStart, kDir, "MinBlocksInTrack: 3 MinPlanesInSubCluster: 8 TrackingAlgEnumeration: 1");
    ADD_FAILURE() << "no error";
  }
  catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("WindowSize"), std::string::npos) << e.what();
  }
}

}  // namespace
