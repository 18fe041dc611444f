#include "FuzzyKVertex/FuzzyKMeanAlg.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "cetlib_except/exception.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/make_ParameterSet.h"

namespace {

using fuzz::FuzzyKMeanAlg;

const char* kBase =
  "WeightByQ: 0 Fuzz: 2 Tol: 1e-5 Memb: 0.5 Beta: 1 Maxitr: 100 Par1: 0 Par2: 0.05 Par3: 0 Bins: 360 "
  "MergeAng: 0.1 MergeMemb: 0.5 CutOff: 200 Duplicate: 0.01 PrintLevel: 0";

fhicl::ParameterSet Config(const std::string& extra = "")
{
  fhicl::ParameterSet ps;
  fhicl::make_ParameterSet(std::string(kBase) + " " + extra, ps);
  return ps;
}

// x-view hits at the given angles (radians) and distances about the vertex (0, 0).
void AddHits(FuzzyKMeanAlg& alg, std::vector<std::pair<double, double>> angleDist, geo::View_t view = geo::kX)
{
  for (auto [a, r] : angleDist) alg.fHL.AddHit(view, r * std::sin(a), r * std::cos(a), 0, 1.9, 2.9, 1);
}

TEST(FuzzyKMeanAlg, HitAngles)
{
  FuzzyKMeanAlg alg(Config("Par1: 0.5 Par2: 0.01 Par3: 0.001 CutOff: 100"));
  alg.fHL.AddHit(geo::kX, 3, 4, 0, 1, 1, 7);     // on the vertex
  alg.fHL.AddHit(geo::kY, 10, 4, 0, 1, 1, 1);    // other view: not taken
  alg.fHL.AddHit(geo::kX, 3 + 50, 4, 0, 1, 1, 2);
  alg.fHL.AddHit(geo::kX, 3, 4 - 300, 0, 1, 1, 3);  // beyond the cut-off
  alg.MakeAngles(3, 4, geo::kX);
  ASSERT_EQ(alg.fX.size(), 3u);
  EXPECT_EQ(alg.fX[0], 0);
  EXPECT_EQ(alg.fDist[0], 1e-4);
  EXPECT_DOUBLE_EQ(alg.fdX[0], 0.01 + 0.5 / 1e-4 + 0.001 * 1e-4);
  EXPECT_DOUBLE_EQ(alg.fX[1], M_PI / 2);
  EXPECT_DOUBLE_EQ(alg.fdX[1], 0.01 + 0.5 / 50 + 0.001 * 50);
  EXPECT_DOUBLE_EQ(alg.fX[2], M_PI);
  EXPECT_DOUBLE_EQ(alg.fdX[2], 0.01 + 0.5 / 300 + 0.001 * 100);
  EXPECT_EQ(alg.fW, (std::vector<double>{7, 2, 3}));
}

TEST(FuzzyKMeanAlg, FoldAndDistance)
{
  struct Case {
    double in, out;
  } cases[] = {{0, 0}, {M_PI, M_PI}, {-M_PI, -M_PI}, {3 * M_PI / 2, -M_PI / 2}, {-5 * M_PI / 2, -M_PI / 2}};
  for (const Case& c : cases) EXPECT_NEAR(FuzzyKMeanAlg::Fold(c.in), c.out, 1e-12) << c.in;
  FuzzyKMeanAlg alg(Config());
  // Across +-pi the distance is the short way round.
  EXPECT_NEAR(alg.Distance(3.1, -3.1, 0.5), (2 * M_PI - 6.2) / 0.5, 1e-12);
}

TEST(FuzzyKMeanAlg, TwoDirectionsGiveTwoClusters)
{
  FuzzyKMeanAlg alg(Config());
  std::vector<std::pair<double, double>> hits;
  for (int k = 0; k < 10; ++k) hits.push_back({0.3 + 0.002 * (k % 3), 10.0 + 6 * k});
  for (int k = 0; k < 6; ++k) hits.push_back({-1.2 - 0.002 * (k % 2), 10.0 + 6 * k});
  AddHits(alg, hits);
  alg.DoClustering(1, 4, 0, 0, geo::kX);
  ASSERT_EQ(alg.fA.size(), 2u);
  ASSERT_EQ(alg.fU.size(), 2u);
  ASSERT_EQ(alg.fU[0].size(), hits.size());
  EXPECT_NEAR(alg.fA[0], 0.302, 0.003);
  EXPECT_NEAR(alg.fA[1], -1.201, 0.003);
  for (std::size_t j = 0; j < hits.size(); ++j) {
    const bool first = j < 10;
    EXPECT_GE(alg.fU[first ? 0 : 1][j], 0.5) << j;
    EXPECT_LT(alg.fU[first ? 1 : 0][j], 0.5) << j;
  }
}

TEST(FuzzyKMeanAlg, ClusterCountLimits)
{
  struct Case {
    const char* what;
    unsigned int minClust, maxClust;
    std::size_t centres;
    double first;
  } cases[] = {
    // The second centre that FindUnclustered adds is removed again.
    {"one cluster only", 1, 1, 1, 0.3},
    // No seeds: every hit is unclustered and the highest maximum of all hits is the first centre.
    {"no minimum", 0, 1, 1, 0.3},
    {"no minimum, two allowed", 0, 3, 2, 0.3},
  };
  for (const Case& c : cases) {
    FuzzyKMeanAlg alg(Config());
    std::vector<std::pair<double, double>> hits;
    for (int k = 0; k < 8; ++k) hits.push_back({0.3, 20.0 + 5 * k});
    for (int k = 0; k < 3; ++k) hits.push_back({2.0, 20.0 + 5 * k});
    AddHits(alg, hits);
    alg.DoClustering(c.minClust, c.maxClust, 0, 0, geo::kX);
    ASSERT_EQ(alg.fA.size(), c.centres) << c.what;
    EXPECT_NEAR(alg.fA[0], c.first, 1e-3) << c.what;
    EXPECT_EQ(alg.fU.size(), c.centres) << c.what;
  }
}

TEST(FuzzyKMeanAlg, TiedMaximaByDescendingAngle)
{
  // Bins at -pi, -pi/2, 0, pi/2 exactly; hits at 0 and pi give two maxima of density exactly 1.
  FuzzyKMeanAlg alg(Config("Bins: 4 Par2: 0.1"));
  AddHits(alg, {{0, 10}});
  alg.fHL.AddHit(geo::kX, 0, -10, 0, 1, 1, 1);
  alg.MakeAngles(0, 0, geo::kX);
  alg.fA.assign(1, 0);
  alg.SeedA(1);
  ASSERT_EQ(alg.fLMax.size(), 2u);
  EXPECT_EQ(alg.fLMax[0].first, alg.fLMax[1].first);
  EXPECT_EQ(alg.fLMax[0].second, 0.0);
  EXPECT_EQ(alg.fLMax[1].second, -M_PI);
  EXPECT_EQ(alg.fSeed, std::vector<double>{0.0});
}

TEST(FuzzyKMeanAlg, Duplicates)
{
  struct Case {
    const char* what;
    std::vector<double> centres;
    std::vector<std::pair<double, double>> maxima;
    std::vector<double> seeds;
    bool found;
    std::vector<double> after;
  } cases[] = {
    {"re-seeded at the highest unused maximum", {0.5, 0.505}, {{5, 0.5}, {4, 1.5}, {3, 1.0}}, {0.5}, true,
     {0.5, 1.5}},
    {"every maximum used: removed", {0.5, 0.505, 2.0}, {{5, 0.5}, {4, 1.5}}, {0.5, 1.5}, true, {0.5, 2.0}},
    {"a flat density without maxima: removed", {0.5, 0.505}, {}, {0.5}, true, {0.5}},
    {"three on one angle, one maximum left", {0.5, 0.5, 0.5}, {{2, 1.0}}, {0.5}, true, {0.5, 1.0}},
    // The plain difference of the stored angles decides, not the circular one.
    {"at +-3.1 rad: not duplicates", {3.1, -3.1}, {{1, 0}}, {}, false, {3.1, -3.1}},
  };
  for (const Case& c : cases) {
    FuzzyKMeanAlg alg(Config());
    alg.fA = c.centres;
    alg.fLMax = c.maxima;
    alg.fSeed = c.seeds;
    EXPECT_EQ(alg.CheckUnique(), c.found) << c.what;
    EXPECT_EQ(alg.fA, c.after) << c.what;
  }
}

TEST(FuzzyKMeanAlg, ConvergingSeedsEndTheClustering)
{
  // Two seeds on one narrow group of hits: the clustering must end with one centre on it.
  FuzzyKMeanAlg alg(Config("Duplicate: 0.2"));
  std::vector<std::pair<double, double>> hits;
  for (int k = 0; k < 10; ++k) hits.push_back({0.7 + 0.01 * (k % 2), 15.0 + 4 * k});
  AddHits(alg, hits);
  alg.DoClustering(2, 5, 0, 0, geo::kX);
  ASSERT_EQ(alg.fA.size(), 1u);
  EXPECT_NEAR(alg.fA[0], 0.705, 0.005);
}

// Two clusters set by hand over the hits, then merged.
struct MergeCase {
  const char* what;
  std::vector<double> angles;
  std::vector<double> centres;
  std::vector<std::vector<double>> memb;
  std::vector<double> afterCentres;
  std::vector<std::vector<double>> afterMemb;
};

TEST(FuzzyKMeanAlg, Merging)
{
  const double m = 0.5;
  MergeCase cases[] = {
    // Equal member counts (hits 0,1 and 0,2): cluster 0 is absorbed into cluster 1, whose row
    // survives with hit 1 raised to exactly Memb.
    {"equal counts: the lower index is absorbed", {0.10, 0.12, 0.14}, {0.11, 0.13}, {{0.9, 0.8, 0.1}, {0.7, 0.2, 0.95}},
     {(0.10 * 0.49 + 0.12 * 0.25 + 0.14 * 0.9025) / (0.49 + 0.25 + 0.9025)}, {{0.7, m, 0.95}}},
    // Cluster 0 larger: cluster 1 is merged into it; higher memberships stay.
    {"the larger survives", {0.10, 0.12, 0.14}, {0.11, 0.13}, {{0.9, 0.8, 0.6}, {0.1, 0.7, 0.2}},
     {(0.10 * 0.81 + 0.12 * 0.64 + 0.14 * 0.36) / (0.81 + 0.64 + 0.36)}, {{0.9, 0.8, 0.6}}},
    // Members straddling +-pi: the plain weighted mean of the stored angles.
    {"across +-pi", {3.1, -3.1}, {3.1, -3.1}, {{1, 1}, {1, 1}}, {0}, {{1, 1}}},
    {"too little overlap", {0.10, 0.12, 0.14}, {0.11, 0.13}, {{0.9, 0.8, 0.1}, {0.1, 0.2, 0.95}}, {0.11, 0.13},
     {{0.9, 0.8, 0.1}, {0.1, 0.2, 0.95}}},
    {"far apart", {0.10, 1.0}, {0.10, 1.0}, {{0.9, 0.9}, {0.9, 0.9}}, {0.10, 1.0}, {{0.9, 0.9}, {0.9, 0.9}}},
    // An empty smaller member set gives a fraction that is not a number: no merge.
    {"empty member set", {0.10, 0.12}, {0.11, 0.13}, {{0.1, 0.1}, {0.9, 0.9}}, {0.11, 0.13}, {{0.1, 0.1}, {0.9, 0.9}}},
  };
  for (const MergeCase& c : cases) {
    FuzzyKMeanAlg alg(Config("Par2: 0.05"));
    std::vector<std::pair<double, double>> hits;
    for (double a : c.angles) hits.push_back({a, 10});
    AddHits(alg, hits);
    alg.MakeAngles(0, 0, geo::kX);
    alg.fA = c.centres;
    alg.fU = c.memb;
    alg.fD = c.memb;
    alg.MergeClusters();
    ASSERT_EQ(alg.fA.size(), c.afterCentres.size()) << c.what;
    for (std::size_t i = 0; i < c.afterCentres.size(); ++i) EXPECT_NEAR(alg.fA[i], c.afterCentres[i], 1e-9) << c.what;
    EXPECT_EQ(alg.fU, c.afterMemb) << c.what;
    EXPECT_EQ(alg.fD.size(), c.afterCentres.size()) << c.what;
  }
}

TEST(FuzzyKMeanAlg, ViewWithoutHits)
{
  FuzzyKMeanAlg alg(Config());
  AddHits(alg, {{0.2, 10}}, geo::kY);
  alg.DoClustering(1, 3, 0, 0, geo::kX);
  for (const auto& row : alg.fU) EXPECT_TRUE(row.empty());
}

TEST(FuzzyKMeanAlg, ConfigurationErrors)
{
  EXPECT_THROW(FuzzyKMeanAlg(Config("Bins: 1")), cet::exception);
  fhicl::ParameterSet ps = Config();
  ps.erase("CutOff");
  try {
    FuzzyKMeanAlg alg(ps);
    FAIL() << "no error";
  }
  catch (const fhicl::exception& e) {
    EXPECT_NE(std::string(e.what()).find("CutOff"), std::string::npos) << e.what();
  }
}

TEST(FuzzyKMeanAlg, TraceOnlyAbovePrintLevelOne)
{
  for (int level : {1, 2}) {
    FuzzyKMeanAlg alg(Config("PrintLevel: " + std::to_string(level)));
    AddHits(alg, {{0.2, 10}, {0.21, 20}});
    testing::internal::CaptureStdout();
    alg.DoClustering(1, 2, 0, 0, geo::kX);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Made: 1 clusters!") != std::string::npos, level == 2) << out;
    EXPECT_EQ(out.find("D[0,1]=(") != std::string::npos, level == 2);
  }
}

}  // namespace
