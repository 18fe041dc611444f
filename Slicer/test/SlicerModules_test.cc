// The slicer modules in jobs: products, flags and order, per-run detector settings, the
// end-of-job line, configuration errors and missing products, and the comparison check.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecoBase/Cluster.h"
#include "SummaryData/RunData.h"
#include "Slicer/test/SlicerTestHits.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace {

using slicertest::HitData;

const char* kServices = R"(
#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny Calibrator: {} CMap: {} }
)";

std::string Slicer4DConfig(const std::string& fd, bool doNotSlice = false)
{
  return std::string(kServices) + R"(
physics: { producers: { slicer: { module_type: Slicer4D CellHitInput: calhit DoNotSliceAnything: )" +
         (doNotSlice ? "true" : "false") + R"(
  fd: { )" + fd + R"( }
  nd: { Epsilon: 7 MinPts: 3 UseLowPEPen: false PEPen: 0 DistPen: 1000 OppViewPlanePen: 100 MinHitsPerView: 1 }
  rozi: { Epsilon: 5 MinPts: 3 UseLowPEPen: false PEPen: 0 DistPen: 1000 OppViewPlanePen: 100 MinHitsPerView: 1 } } }
  p: [slicer] trigger_paths: [p] })";
}

const char* kFD = "Epsilon: 50 MinPts: 3 UseLowPEPen: false PEPen: 0 DistPen: 1000 OppViewPlanePen: 100 MinHitsPerView: 2";

std::vector<rb::CellHit> Hits(const std::vector<HitData>& hitData)
{
  std::vector<rb::CellHit> out;
  // Hits of the same plane and cell are equal (the TDC follows the channel).
  for (const HitData& h : hitData) out.push_back(slicertest::MakeHit(h, h.plane * 1000 + h.cell));
  return out;
}

// A two-view interaction: nX + nY hits on neighbouring planes, 1 ns apart.
std::vector<HitData> Interaction(float t, unsigned int n = 4)
{
  std::vector<HitData> out;
  for (unsigned short k = 0; k < 2 * n; ++k) out.push_back({k, 20, slicertest::ViewOfPlane(k), t + k * 0.5f});
  return out;
}

struct Slice {
  bool noise;
  unsigned int n;
  geo::View_t view;
  bool operator==(const Slice&) const = default;
};

std::vector<Slice> Summary(const std::vector<rb::Cluster>& slices)
{
  std::vector<Slice> out;
  for (const auto& s : slices) out.push_back({s.IsNoise(), s.NCell(), s.View()});
  return out;
}

/// Runs the job over events of the given hits; returns each event's slices under "slicer".
std::vector<std::vector<Slice>> RunJob(art::test::TestJob& job, const std::vector<std::vector<HitData>>& events)
{
  for (size_t e = 0; e < events.size(); ++e)
    job.addEvent({1, 1, static_cast<art::EventNumber_t>(e + 1)})
        .put("calhit", "", "Reco", std::make_unique<std::vector<rb::CellHit>>(Hits(events[e])));
  std::vector<std::vector<Slice>> out;
  job.onEvent([&](const art::Event& e) { out.push_back(Summary(*e.getValidHandle<std::vector<rb::Cluster>>("slicer"))); });
  job.run();
  return out;
}

std::vector<HitData> Cat(std::vector<HitData> a, const std::vector<HitData>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Slicer4D, SlicesTwoInteractionsAndNoise)
{
  art::test::TestJob job(Slicer4DConfig(kFD));
  const std::vector<HitData> loner{{9, 60, geo::kX, 90000}};
  const auto out = RunJob(job, {{}, Cat(Cat(Interaction(1000), loner), Interaction(50000, 3))});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (std::vector<Slice>{{true, 0, geo::kXorY}}));
  EXPECT_EQ(out[1], (std::vector<Slice>{{true, 1, geo::kXorY}, {false, 8, geo::kXorY}, {false, 6, geo::kXorY}}));
}

TEST(Slicer4D, DoNotSliceAnythingPutsOneUnflaggedSlice)
{
  art::test::TestJob job(Slicer4DConfig(kFD, true));
  const auto out = RunJob(job, {{}, Cat(Interaction(1000), Interaction(50000))});
  EXPECT_EQ(out, (std::vector<std::vector<Slice>>{{{false, 0, geo::kXorY}}, {{false, 16, geo::kXorY}}}));
}

TEST(Slicer4D, EndOfJobLineReportsTheSettings)
{
  art::test::TestJob job(Slicer4DConfig("Epsilon: 2.5 MinPts: 4 UseLowPEPen: true PEPen: 0.5 DistPen: 100 "
                                        "OppViewPlanePen: 8 MinHitsPerView: 2"));
  testing::internal::CaptureStdout();
  RunJob(job, {{}});
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("\n\n========== End Job ==========\n"
                      "End Job: (eps, minpts, PEPen, DistPen, OpVPlPen, MinHitsPerView) 2.5 4 0.5 100 8 2\n"),
            std::string::npos)
      << text;
}

// Each run takes the table of its own detector: the far run splits the pair of hits 500 ns apart
// (Epsilon 1), the near run joins it (Epsilon 1e6).
TEST(Slicer4D, EachRunUsesItsDetectorsTable)
{
  std::string text = Slicer4DConfig("Epsilon: 1 MinPts: 2 UseLowPEPen: false PEPen: 0 DistPen: 1000 "
                                    "OppViewPlanePen: 100 MinHitsPerView: 1");
  text.replace(text.find("nd: { Epsilon: 7 MinPts: 3"), 26, "nd: { Epsilon: 1e6 MinPts: 2");
  art::test::TestJob job(text);
  const std::vector<HitData> pair{{1, 20, geo::kX, 0}, {2, 20, geo::kY, 500}};
  for (art::RunNumber_t r : {1u, 2u}) {
    job.addEvent({r, 1, 1}).put("calhit", "", "Reco", std::make_unique<std::vector<rb::CellHit>>(Hits(pair)));
    job.runProducts(r).put("gen", "", "Sim",
                           std::make_unique<sumdata::RunData>(r == 1 ? onyxdaq::cnv::kFARDET : onyxdaq::cnv::kNEARDET,
                                                              r == 1 ? "far-tiny16" : "neardet-2013", ""));
  }
  std::vector<std::vector<Slice>> out;
  job.onEvent([&](const art::Event& e) { out.push_back(Summary(*e.getValidHandle<std::vector<rb::Cluster>>("slicer"))); });
  job.run();
  EXPECT_EQ(out, (std::vector<std::vector<Slice>>{{{true, 2, geo::kXorY}}, {{true, 0, geo::kXorY}, {false, 2, geo::kXorY}}}));
}

TEST(Slicer4D, UnknownDetectorStopsAtTheRun)
{
  art::test::TestJob job(Slicer4DConfig(kFD));
  job.addEvent({1, 1, 1}).put("calhit", "", "Reco", std::make_unique<std::vector<rb::CellHit>>());
  job.runProducts(1).put("gen", "", "Sim",
                         std::make_unique<sumdata::RunData>(onyxdaq::cnv::kTESTBEAM, "testbeam-1x1-2block", ""));
  try {
    job.run();
    FAIL() << "the run should stop";
  }
  catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown detector"), std::string::npos) << e.what();
  }
}

TEST(Slicer4D, MissingHitsAreProductNotFound)
{
  art::test::TestJob job(Slicer4DConfig(kFD));
  job.addEvent({1, 1, 1});
  try {
    job.run();
    FAIL() << "the event should stop";
  }
  catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("ProductNotFound"), std::string::npos) << e.what();
  }
}

std::string SlicerConfig(const std::string& algorithm, const std::string& extra = "TimeWindow: 50")
{
  return std::string(kServices) + R"(
physics: { producers: { slicer: { module_type: Slicer Algorithm: ")" + algorithm + R"(" SliceByBlock: false
  CellHitInput: calhit DoNotSliceAnything: false MinHits: 3 SeparateZGaps: true ZGapAllowed: 3 )" + extra + R"( } }
  p: [slicer] trigger_paths: [p] })";
}

TEST(Slicer, BothAlgorithmsPutTheNoiseSliceLast)
{
  for (const char* algorithm : {"Neighbor", "Window"}) {
    art::test::TestJob job(SlicerConfig(algorithm));
    const std::vector<HitData> loner{{9, 60, geo::kX, 90000}};
    const auto out = RunJob(job, {{}, Cat(Cat(Interaction(1000), loner), Interaction(50000, 3))});
    EXPECT_EQ(out, (std::vector<std::vector<Slice>>{
                       {{true, 0, geo::kXorY}},
                       {{false, 8, geo::kXorY}, {false, 6, geo::kXorY}, {true, 1, geo::kXorY}}}))
        << algorithm;
  }
}

TEST(Slicer, ConfigurationErrorsStopAtConstruction)
{
  struct Case {
    std::string algorithm, extra, message;
  } cases[] = {
      {"Density", "TimeWindow: 50", "fAlgorithm == \"Neighbor\" || fAlgorithm == \"Window\""},
      {"Window", "TimeWindow: 0", "\"TimeWindow\" must be greater than 0"},
      {"Window", "TimeWindow: -5", "\"TimeWindow\" must be greater than 0"},
  };
  for (const auto& c : cases) {
    art::test::TestJob job(SlicerConfig(c.algorithm, c.extra));
    try {
      RunJob(job, {{}});
      ADD_FAILURE() << c.algorithm << " " << c.extra << " should stop the job";
    }
    catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The neighbour algorithm never reads the window length's value.
  art::test::TestJob job(SlicerConfig("Neighbor", "TimeWindow: 0"));
  EXPECT_NO_THROW(RunJob(job, {{}}));
}

// Readout blocks of the far detector are 32 planes deep: a window over planes 28 to 35 becomes
// two slices at the boundary between planes 31 and 32, however few hits each holds.
TEST(Slicer, SliceByBlockCutsAtBlockBoundaries)
{
  std::string text = SlicerConfig("Window", "TimeWindow: 50");
  text.replace(text.find("SliceByBlock: false"), 19, "SliceByBlock: true");
  text.replace(text.find("ZGapAllowed: 3"), 14, "ZGapAllowed: 100");
  text.replace(text.find("@local::standard_geometry_tiny"), 30, "@local::standard_geometry_fd");
  art::test::TestJob job(text);
  std::vector<HitData> hits;
  for (unsigned short p = 28; p < 36; ++p) hits.push_back({p, 20, slicertest::ViewOfPlane(p), 1000.0f + p});
  hits.push_back({31, 21, slicertest::ViewOfPlane(31), 1001});
  const auto out = RunJob(job, {hits});
  EXPECT_EQ(out, (std::vector<std::vector<Slice>>{{{false, 5, geo::kXorY}, {false, 4, geo::kXorY}, {true, 0, geo::kXorY}}}));
}

// --- the comparison check -------------------------------------------------------------------

// Makes the slices "old" and "new" from lists of hit indices given in its configuration.
class SliceMaker : public art::EDProducer {
public:
  explicit SliceMaker(const fhicl::ParameterSet& p)
  {
    for (const char* which : {"old", "new"}) {
      fSlices.push_back(p.get<std::vector<std::vector<size_t>>>(std::string(which) + "Hits"));
      fNoise.push_back(p.get<std::vector<bool>>(std::string(which) + "Noise"));
      produces<std::vector<rb::Cluster>>(which);
    }
  }
  void produce(art::Event& e) override
  {
    auto hits = e.getValidHandle<std::vector<rb::CellHit>>("calhit");
    for (int w = 0; w < 2; ++w) {
      auto out = std::make_unique<std::vector<rb::Cluster>>();
      for (size_t s = 0; s < fSlices[w].size(); ++s) {
        rb::Cluster c;
        for (size_t k : fSlices[w][s]) c.Add(art::Ptr<rb::CellHit>(hits, k), 1.0);
        c.SetNoise(fNoise[w][s]);
        out->push_back(std::move(c));
      }
      e.put(std::move(out), w == 0 ? "old" : "new");
    }
  }

private:
  std::vector<std::vector<std::vector<size_t>>> fSlices;
  std::vector<std::vector<bool>> fNoise;
};

// Slices as lists of hit indices, with their noise flags.
struct SliceLayout {
  std::vector<std::vector<size_t>> slices;
  std::vector<bool> noise;
};

std::string Fcl(const SliceLayout& s, const char* which)
{
  std::string t = std::string(which) + "Hits: [";
  for (size_t k = 0; k < s.slices.size(); ++k) {
    t += k ? ", [" : "[";
    for (size_t h = 0; h < s.slices[k].size(); ++h) t += (h ? ", " : "") + std::to_string(s.slices[k][h]);
    t += "]";
  }
  t += std::string("] ") + which + "Noise: [";
  for (size_t k = 0; k < s.noise.size(); ++k) t += std::string(k ? ", " : "") + (s.noise[k] ? "true" : "false");
  return t + "] ";
}

std::string CompareConfig(const SliceLayout& oldSlices, const SliceLayout& newSlices)
{
  return std::string(kServices) + R"(
physics: { producers: { slices: { module_type: SliceMaker )" + Fcl(oldSlices, "old") + Fcl(newSlices, "new") + R"( } }
  analyzers: { cmp: { module_type: IdenticalSlicerAna CellHitInput: calhit OldSlicerLabel: "slices:old"
                      NewSlicerLabel: "slices:new" } }
  p: [slices] e: [cmp] trigger_paths: [p] end_paths: [e] })";
}

struct CompareCase {
  const char* name;
  std::vector<HitData> hits;
  SliceLayout oldSlices, newSlices;
  std::string failure;  // empty: passes
};

const std::vector<HitData> kFour{{1, 1, geo::kX, 0}, {3, 2, geo::kX, 1}, {2, 3, geo::kY, 2}, {4, 4, geo::kY, 3}};

const CompareCase kCompareCases[] = {
    {"Identical", kFour, {{{0, 1, 2}, {3}}, {false, true}}, {{{0, 1, 2}, {3}}, {false, true}}, ""},
    {"DifferentNoiseSlice", kFour, {{{0, 1}, {2, 3}}, {false, true}}, {{{0, 1}, {3}}, {false, true}}, ""},
    {"Empty", {}, {{}, {}}, {{}, {}}, ""},
    {"OtherOrder", kFour, {{{0, 1}, {2, 3}}, {false, true}}, {{{1, 0}, {2, 3}}, {false, true}},
     "*oldSlices[iSlc].Cell(iHit) == *newSlices[iSlc].Cell(iHit)"},
    {"SizeDiffers", kFour, {{{0, 1}, {2}, {3}}, {false, false, true}}, {{{0, 1}, {2, 3}}, {false, true}},
     "newSlices.size() == oldSlices.size()"},
    {"HitCountDiffers", kFour, {{{0, 1, 2}, {3}}, {false, true}}, {{{0, 1}, {2, 3}}, {false, true}},
     "newSlices[iSlc].NCell() == oldSlices[iSlc].NCell()"},
    {"DuplicateHitInASlice", kFour, {{{0, 1}, {2, 2}}, {false, true}}, {{{0, 1}, {2, 2}}, {false, true}},
     "Cells are not unique"},
    {"DuplicateHitInTheCollection", Cat(kFour, {kFour[0]}), {{{0}}, {true}}, {{{0}}, {true}}, "CalHits are not unique!"},
};

class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, Checks)
{
  const CompareCase& c = GetParam();
  art::test::TestJob job(CompareConfig(c.oldSlices, c.newSlices));
  job.addEvent({1, 1, 1}).put("calhit", "", "Reco", std::make_unique<std::vector<rb::CellHit>>(Hits(c.hits)));
  testing::internal::CaptureStdout();
  std::string failure;
  try {
    job.run();
  }
  catch (const std::exception& e) {
    failure = e.what();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  if (c.failure.empty()) {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out, " slices are idential \n");
  }
  else {
    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    EXPECT_EQ(out.find("idential"), std::string::npos);
  }
  if (std::string(c.name) == "DuplicateHitInASlice") EXPECT_EQ(out, "0   3  2  50  2003\n1   3  2  50  2003\n");
}

INSTANTIATE_TEST_SUITE_P(IdenticalSlicerAna, Compare, ::testing::ValuesIn(kCompareCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

DEFINE_ART_MODULE(SliceMaker)
