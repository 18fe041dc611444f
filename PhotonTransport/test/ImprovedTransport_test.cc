// Photon transport in framework jobs on the tiny far detector (cells of half length 128 cm):
// light of small fixture deposits, clustering, Poisson means, reproducibility and the set-up
// errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PhotonTransport/func/LightTransport.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"
#include "SummaryData/RunData.h"

#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"

namespace {

constexpr double kHalfL = 128;

std::string JobText(const std::string& overrides)
{
  return R"(#include "Geometry/geometry.fcl"
#include "PhotonTransport/photontransport.fcl"
process_name: P
services: { Geometry: @local::standard_geometry_tiny RandomNumberGenerator: {} }
physics: { producers: { photrans: @local::standard_photrans } p: [ photrans ] }
physics.producers.photrans.Seed: 99
)" + overrides;
}

// A deposit of `gev` (plain and Birks) of track `track` in (plane, cell) from z0 to z1 (cm, cell
// frame) across `depth` cm of the cell, starting at time t (ns).
sim::FLSHit Deposit(int plane, int cell, int track, double z0, double z1, double gev, double t = 1000, double depth = 5)
{
  sim::FLSHit h;
  h.SetPlane(plane);
  h.SetCell(cell);
  h.SetTrackId(track);
  h.AddPos(0, static_cast<float>(-depth / 2), static_cast<float>(z0), t, 1.f);
  h.AddPos(0, static_cast<float>(depth / 2), static_cast<float>(z1), t + 0.2, 1.f);
  h.AddEdep(static_cast<float>(gev));
  h.AddEdepBirks(static_cast<float>(gev));
  return h;
}

std::vector<std::vector<sim::PhotonSignal>> RunJob(const std::string& overrides,
                                                   const std::vector<std::vector<sim::FLSHit>>& events)
{
  art::test::TestJob job(JobText(overrides));
  for (unsigned e = 0; e < events.size(); ++e) {
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    (*lists)[0].fHits = events[e];
    job.addEvent({1, 1, e + 1}).put("geantgen", "", "G4", std::move(lists));
  }
  std::vector<std::vector<sim::PhotonSignal>> out;
  job.onEvent([&](const art::Event& evt) {
    out.push_back(*evt.getValidHandle<std::vector<sim::PhotonSignal>>(art::InputTag("photrans")));
  });
  job.run();
  return out;
}

const std::string kFd = "physics.producers.photrans.fd.";

int TotalPE(const std::vector<sim::PhotonSignal>& v)
{
  int n = 0;
  for (const auto& s : v) n += s.NPhoton();
  return n;
}
double TotalLambda(const std::vector<sim::PhotonSignal>& v)
{
  double l = 0;
  for (const auto& s : v) l += s.PoissonLambda();
  return l;
}

TEST(ImprovedTransport, EmptyAndDarkDepositsWithWriteEmptySignals)
{
  struct Case {
    const char* name;
    sim::FLSHit hit;
    bool positiveLambda;
  };
  const std::vector<Case> cases = {
    {"zero length", Deposit(3, 4, 11, 10, 10, 0.01, 1000, 0), false},
    {"light expected but none drawn", Deposit(3, 4, 11, 0, 1, 1e-9), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool write : {false, true}) {
      const auto out = RunJob(kFd + "WriteEmptySignals: " + (write ? "true\n" : "false\n"), {{c.hit}});
      ASSERT_EQ(out.size(), 1u);
      if (!write) {
        EXPECT_TRUE(out[0].empty());
        continue;
      }
      ASSERT_EQ(out[0].size(), 1u);
      const sim::PhotonSignal& s = out[0][0];
      EXPECT_EQ(s.NPhoton(), 0);
      EXPECT_EQ(s.Plane(), 3);
      EXPECT_EQ(s.Cell(), 4);
      EXPECT_EQ(s.TrackId(), 11);
      EXPECT_FLOAT_EQ(s.TimeMean(), 1000);
      EXPECT_EQ(s.PoissonLambda() > 0, c.positiveLambda);
    }
  }
}

TEST(ImprovedTransport, ClusteringWindowAndPoissonMeans)
{
  const sim::FLSHit mip = Deposit(5, 20, 3, -20, -14, 0.01);
  const auto clustered = RunJob("", {{mip}});
  const auto single = RunJob(kFd + "TimeClustering: 0\n", {{mip}});
  // Same draws, same photo-electrons; window 0 gives one signal per photo-electron.
  ASSERT_GT(TotalPE(clustered[0]), 50);
  EXPECT_EQ(TotalPE(single[0]), TotalPE(clustered[0]));
  EXPECT_EQ(single[0].size(), static_cast<std::size_t>(TotalPE(single[0])));
  EXPECT_LT(clustered[0].size(), single[0].size());
  // The Poisson means of a deposit's signals sum to its expectation, however it is clustered.
  EXPECT_NEAR(TotalLambda(single[0]), TotalLambda(clustered[0]), 1e-9 * TotalLambda(single[0]));
  for (const auto& s : clustered[0]) {
    EXPECT_EQ(s.Plane(), 5);
    EXPECT_EQ(s.Cell(), 20);
    EXPECT_EQ(s.TrackId(), 3);
    EXPECT_GT(s.TimeMean(), 1000);
  }
}

TEST(ImprovedTransport, NoExcessNoiseGivesTheRoundedExpectation)
{
  // F = 0 makes every count the rounded expectation of its path: the total no longer depends on
  // the seed (the Gaussian is still drawn, so the times do).
  const sim::FLSHit mip = Deposit(2, 9, 1, 30, 36, 0.01);
  const std::string o = kFd + "APDExcessNoiseFactor: 0\n";
  const auto a = RunJob(o, {{mip}});
  const auto b = RunJob(o + "physics.producers.photrans.Seed: 7\n", {{mip}});
  EXPECT_EQ(TotalPE(a[0]), TotalPE(b[0]));
  const auto noisy = RunJob(kFd + "APDExcessNoiseFactor: 2.5\nphysics.producers.photrans.Seed: 7\n", {{mip}});
  EXPECT_NE(TotalPE(noisy[0]), TotalPE(b[0]));
}

TEST(ImprovedTransport, BinsPastTheCellEndCountOnlyTheirInsideFraction)
{
  // With a lossless fibre the light of a point at the very end is half that of a point in the middle:
  // every offset bin on the far side of the end lies wholly outside.
  const std::string lossless = kFd + "AttenPars: [ 1.0, 1e30 ]\n";
  const auto middle = RunJob(lossless, {{Deposit(1, 1, 1, 0, 0.001, 0.01)}});
  const auto end = RunJob(lossless, {{Deposit(1, 1, 1, kHalfL, kHalfL + 0.001, 0.01)}});
  EXPECT_NEAR(TotalLambda(end[0]) / TotalLambda(middle[0]), 0.5, 0.001);
}

TEST(ImprovedTransport, TwoDepositsInOneCellGiveSeparateSignals)
{
  const auto out = RunJob("", {{Deposit(4, 4, 1, 0, 6, 0.01, 1000), Deposit(4, 4, 2, 0, 6, 0.01, 1000)}});
  std::map<int, int> pe;
  for (const auto& s : out[0]) pe[s.TrackId()] += s.NPhoton();
  ASSERT_EQ(pe.size(), 2u);
  EXPECT_GT(pe[1], 0);
  EXPECT_GT(pe[2], 0);
  // The first deposit's signals come first, all of them.
  bool second = false;
  for (const auto& s : out[0]) {
    if (s.TrackId() == 2) second = true;
    if (second) {
      EXPECT_EQ(s.TrackId(), 2);
    }
  }
}

TEST(ImprovedTransport, FixedSeedReproducesTheSignalsAcrossRuns)
{
  const std::vector<std::vector<sim::FLSHit>> events = {{Deposit(6, 30, 5, -100, -94, 0.02)}, {Deposit(7, 2, 6, 50, 56, 0.01)}};
  const auto a = RunJob("", events), b = RunJob("", events);
  ASSERT_EQ(a.size(), 2u);
  for (std::size_t e = 0; e < a.size(); ++e) {
    ASSERT_EQ(a[e].size(), b[e].size());
    for (std::size_t i = 0; i < a[e].size(); ++i) {
      EXPECT_EQ(a[e][i].NPhoton(), b[e][i].NPhoton());
      EXPECT_EQ(a[e][i].TimeMean(), b[e][i].TimeMean());
    }
  }
}

TEST(ImprovedTransport, AMeaninglessAttenuationListIsWarnedOncePerJob)
{
  for (const char* pars : {"[]", "[ 1.0, 300., 0.5 ]"}) {
    SCOPED_TRACE(pars);
    testing::internal::CaptureStderr();
    const auto out = RunJob(kFd + "AttenPars: " + pars + "\n", {{Deposit(1, 1, 1, 0, 6, 0.01), Deposit(2, 2, 2, 0, 6, 0.01)}});
    const std::string err = testing::internal::GetCapturedStderr();
    std::size_t n = 0;
    for (std::size_t at = err.find("Fiber transmission set to 1!"); at != std::string::npos;
         at = err.find("Fiber transmission set to 1!", at + 1))
      ++n;
    EXPECT_EQ(n, 1u) << err;
    EXPECT_GT(TotalPE(out[0]), 0);  // transmission 1: light still arrives
  }
}

TEST(ImprovedTransport, FiberTransmissionSumsThePairs)
{
  struct Case {
    std::vector<double> pars;
    double x, expect;
    bool valid;
  };
  for (const Case& c : {Case{{0.25, 300, 0.75, 1100}, 600, 0.25 * std::exp(-2.) + 0.75 * std::exp(-600. / 1100), true},
                        Case{{1, 100}, 0, 1, true}, Case{{}, 500, 1, false}, Case{{0.5, 100, 0.5}, 500, 1, false}}) {
    bool valid = !c.valid;
    EXPECT_DOUBLE_EQ(photrans::FiberTransmission(c.pars, c.x, valid), c.expect);
    EXPECT_EQ(valid, c.valid);
  }
}

TEST(ImprovedTransport, LaterRunsReuseTheFirstRunsSettings)
{
  // Run 2 is on the near detector, whose table names files that do not exist: it is never read.
  art::test::TestJob job(JobText("physics.producers.photrans.nd.CollectionRateFile: \"no/such.root\"\n"));
  for (unsigned r : {1u, 2u}) {
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    (*lists)[0].fHits = {Deposit(1, 1, 1, 0, 6, 0.01)};
    job.addEvent({r, 1, 1}).put("geantgen", "", "G4", std::move(lists));
  }
  job.runProducts(2).put("gen", "", "Sim", std::make_unique<sumdata::RunData>(onyxdaq::cnv::kNEARDET, "neardet-2013", ""));
  std::vector<int> pe;
  job.onEvent([&](const art::Event& evt) {
    pe.push_back(TotalPE(*evt.getValidHandle<std::vector<sim::PhotonSignal>>(art::InputTag("photrans"))));
  });
  job.run();
  ASSERT_EQ(pe.size(), 2u);
  EXPECT_GT(pe[1], 0);
}

std::string ErrorOf(const std::function<void()>& f)
{
  try {
    f();
  }
  catch (const cet::exception& e) {
    return e.category() + ": " + e.what();
  }
  return "";
}

TEST(ImprovedTransport, BadInputStopsTheJobNamingIt)
{
  struct Case {
    const char* name;
    std::string overrides;
    sim::FLSHit hit;
    std::string expect;
  };
  const sim::FLSHit good = Deposit(1, 1, 1, 0, 6, 0.01);
  const std::vector<Case> cases = {
    {"collection-rate file missing", kFd + "CollectionRateFile: \"no/rate.root\"\n", good, "collection rate file no/rate.root not found"},
    {"smearing file missing", kFd + "SmearingHistoFile: \"no/smear.root\"\n", good, "smearing histo file no/smear.root not found"},
    {"collection-rate file without its map", kFd + "CollectionRateFile: \"ReadoutSim/data/gains-fd.root\"\n", good,
     "NoCollectionRateHisto"},
    {"cell the geometry lacks", "", Deposit(1, 500, 77, 0, 6, 0.01), "plane 1 cell 500"},
    {"deposit without points", "", sim::FLSHit(), "has no points"},
    {"deposit with a non-finite energy", "", Deposit(1, 1, 1, 0, 6, std::nan("")), "non-finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string what = ErrorOf([&] { RunJob(c.overrides, {{c.hit}}); });
    EXPECT_NE(what.find(c.expect), std::string::npos) << what;
  }
  // A detector without a table: the test-beam geometry.
  const std::string what = ErrorOf([&] {
    art::test::TestJob job(JobText("services.Geometry.GDML: \"Geometry/gdml/testbeam-2x2-2block.gdml\"\n"));
    job.addEvent({1, 1, 1}).put("geantgen", "", "G4", std::make_unique<std::vector<sim::FLSHitList>>());
    job.run();
  });
  EXPECT_NE(what.find("Unknown detector"), std::string::npos) << what;
}

}  // namespace
