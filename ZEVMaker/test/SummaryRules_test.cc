#include "ZEVMaker/func/SummaryRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "cetlib_except/exception.h"

namespace {

TEST(SummaryRules, DerivedFileNameCutsTheBaseNameAtItsFirstDot) {
  EXPECT_EQ(zev::DerivedFileName("/data/run12_sub3.reco.root", ".summary.root"), "run12_sub3.summary.root");
  EXPECT_EQ(zev::DerivedFileName("a.b", "_x.root"), "a_x.root");
  // The directory part's dots do not count.
  for (const char* bad : {"/da.ta/nodot", "nodot"}) {
    try {
      zev::DerivedFileName(bad, ".root");
      ADD_FAILURE() << bad;
    } catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "ZEVMaker");
      EXPECT_NE(std::string(e.what()).find("dotpos != std::string::npos"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
    }
  }
}

TEST(SummaryRules, DiBlockMaskStatusAndEnds) {
  const struct {
    int good, config;
    unsigned short mask, status, first, last;
  } cases[] = {
      {0x0006, 0x3FFF, 6, 1, 2, 3},
      {0x0000, 0x3FFF, 0x3FFF, 2, 1, 14},
      {0xFFFF, 0xFFFF, 0xFFFF, 0, 1, 16},
      {0x0001, 0x0000, 0, 2, 0, 0},
      {0x8000, 0xFFFF, 0x8000, 1, 16, 16},
  };
  for (const auto& c : cases) {
    const zev::DiBlockMask m = zev::ResolveDiBlockMask(c.good, c.config);
    EXPECT_EQ(m.mask, c.mask) << c.good << " " << c.config;
    EXPECT_EQ(m.status, c.status) << c.good << " " << c.config;
    EXPECT_EQ(m.first, c.first) << c.good << " " << c.config;
    EXPECT_EQ(m.last, c.last) << c.good << " " << c.config;
  }
}

TEST(SummaryRules, TimeFieldsInTheLocalZoneWithHoursOneToTwentyFour) {
  setenv("TZ", "UTC", 1);
  tzset();
  // 2021-03-01 00:30:15 and 23:30:00 UTC.
  const zev::TimeFields early = zev::BreakDownTime(1614558615u);
  EXPECT_EQ(early.year, 2021);
  EXPECT_EQ(early.month, 3);
  EXPECT_EQ(early.day, 1);
  EXPECT_EQ(early.doy, 60);
  EXPECT_EQ(early.hour, 1);
  EXPECT_EQ(early.minute, 30);
  EXPECT_EQ(early.second, 15);
  EXPECT_EQ(early.unixtime, static_cast<float>(1614558615u));
  EXPECT_EQ(zev::BreakDownTime(1614641400u).hour, 24);
}

TEST(SummaryRules, LongestPlaneRun) {
  auto flags = [](std::initializer_list<unsigned> planes) {
    std::vector<bool> v(40, false);
    for (unsigned p : planes) v[p] = true;
    return v;
  };
  EXPECT_EQ(zev::LongestPlaneRun(flags({10, 11, 12, 20, 21, 22, 23})), 4u);
  EXPECT_EQ(zev::LongestPlaneRun(flags({5, 7})), 0u);
  EXPECT_EQ(zev::LongestPlaneRun(flags({5})), 0u);
  EXPECT_EQ(zev::LongestPlaneRun(flags({38, 39})), 2u);
}

TEST(SummaryRules, NuePreselectionCuts) {
  const double nan = std::nan("");
  const struct {
    int ncell;
    double calE, length2d, fracmip;
    bool pass;
  } cases[] = {
      {100, 2.0, 200, 0.3, true},   {136, 2.0, 200, 0.3, false}, {135, 2.0, 200, 0.3, true},
      {35, 2.0, 200, 0.3, false},   {100, 1.0, 200, 0.3, false}, {100, 3.0, 200, 0.3, true},
      {100, 2.0, 45, 0.3, false},   {100, 2.0, 385, 0.65, true}, {100, 2.0, 200, 0.15, false},
      {100, nan, 200, 0.3, false},  {100, 2.0, 200, nan, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zev::PassesNuePreselection(c.ncell, c.calE, c.length2d, c.fracmip), c.pass)
        << c.ncell << " " << c.calE << " " << c.length2d << " " << c.fracmip;
}

TEST(SummaryRules, RestrictedBoxMark) {
  using Map = std::map<std::string, std::string>;
  const struct {
    Map in;
    bool blind;
    const char* special;  // nullptr: no key
  } cases[] = {
      {{{"online.stream", "0"}, {"onyx.special", "none"}}, false, "restrictedbox"},
      {{{"online.stream", "0"}, {"onyx.special", "v"}}, false, "v-restrictedbox"},
      {{{"online.stream", "0"}}, false, "-restrictedbox"},
      {{{"online.stream", "0"}, {"onyx.special", "none"}}, true, "none"},
      {{{"online.stream", "1"}, {"onyx.special", "none"}}, false, "none"},
      {{{"onyx.special", "none"}}, false, "none"},
      {{{"online.stream", "1"}}, false, nullptr},
  };
  for (const auto& c : cases) {
    Map m = c.in;
    zev::MarkRestrictedBox(m, c.blind);
    if (c.special)
      EXPECT_EQ(m["onyx.special"], c.special);
    else
      EXPECT_EQ(m.count("onyx.special"), 0u);
  }
}

TEST(SummaryRules, EnvironmentTextRedactsSecrets) {
  char e1[] = "USER=alice", e2[] = "PGPASSWORD=hunter2", e3[] = "api_token=t", e4[] = "MyKeyFile=k",
       e5[] = "HOME=/home/a=b", e6[] = "client_secret=s";
  char* env[] = {e1, e2, e3, e4, e5, e6, nullptr};
  EXPECT_EQ(zev::EnvironmentText(env),
            "USER=alice\nPGPASSWORD=<redacted>\napi_token=<redacted>\nMyKeyFile=<redacted>\nHOME=/home/a=b\n"
            "client_secret=<redacted>\n");
}

TEST(SummaryRules, EnvironmentValueTakesTheLaterEntry) {
  char e1[] = "USER=alice", e2[] = "USERNAME=x", e3[] = "HOME=/a=b", e4[] = "USER=bob", e5[] = "PWD", e6[] = "PWD=";
  char* env[] = {e1, e2, e3, e4, e5, e6, nullptr};
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"USER", "bob"}, {"USERNAME", "x"}, {"HOME", "/a=b"}, {"PWD", ""}, {"USE", ""}, {"SHELL", ""}};
  for (const auto& c : cases) EXPECT_EQ(zev::EnvironmentValue(env, c.name), c.value) << c.name;
  EXPECT_EQ(zev::EnvironmentValue(nullptr, "USER"), "");
}

TEST(SummaryRules, SimpleOscProbCases) {
  const double s2 = std::pow(std::sin(2.4117345 / 2.0), 2);  // E = 2 GeV
  const struct {
    const char* name;
    int ccnc, pdg, orig;
    double weight;
  } cases[] = {
      {"nue CC from a numu parent", 0, 12, 14, 0.05 * std::pow(std::sin(1.20586725), 2)},
      {"anti-nue CC from an anti-numu parent", 0, -12, -14, 0.05 * s2},
      {"numu CC survival", 0, 14, 14, 1 - s2},
      {"nue CC survival", 0, 12, 12, 1 - 0.1 * s2},
      {"NC same code", 1, 14, 14, 1},
      {"NC other sign", 1, -14, 14, 0},
      {"NC other flavour", 1, 12, 14, 0},
      {"numu CC from a nue parent", 0, 14, 12, 0.05 * s2},
      {"nutau CC", 0, 16, 14, 0},
      {"unknown current", 2, 14, 14, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(zev::SimpleOscProb(c.ccnc, c.pdg, c.orig, 2.0), c.weight) << c.name;
  // Neutral current is exact, not a rounded formula.
  EXPECT_EQ(zev::SimpleOscProb(1, 14, 14, 2.0), 1.0);
  EXPECT_EQ(zev::SimpleOscProb(1, 12, 14, 2.0), 0.0);
}

TEST(SummaryRules, EssentiallyEqualAndOutgoingLepton) {
  const double nan = std::nan("");
  EXPECT_TRUE(zev::EssentiallyEqual(1.0, 1.0001, 0.0001 + 1e-12));
  EXPECT_TRUE(zev::EssentiallyEqual(1.0, 1.5, 0.5));  // both ends included
  EXPECT_TRUE(zev::EssentiallyEqual(1.5, 1.0, 0.5));
  EXPECT_FALSE(zev::EssentiallyEqual(2.0, 2.0002, 0.0001));
  EXPECT_FALSE(zev::EssentiallyEqual(nan, 2.0, 0.0001));
  EXPECT_FALSE(zev::EssentiallyEqual(2.0, nan, 0.0001));

  const struct {
    int code, nu;
    bool lepton;
  } leptons[] = {{13, 14, true},  {14, 14, true},   {-13, -14, true}, {-14, -14, true}, {11, 12, true},
                 {-13, 14, false}, {13, -14, false}, {2212, 14, false}, {0, 0, true},     {-1, 0, false}};
  for (const auto& c : leptons) EXPECT_EQ(zev::IsOutgoingLepton(c.code, c.nu), c.lepton) << c.code << " " << c.nu;
}

TEST(SummaryRules, NumuContainment) {
  const struct {
    const char* name;
    int cosFwd, cosBak, kalFwd, kalBak;
    unsigned edge, minPlane, maxPlane, first, last;
    bool contained;
  } cases[] = {
      {"inside diblocks 1-14", 1, 1, 11, 11, 2, 2, 893, 1, 14, true},
      {"first plane at the front bound", 1, 1, 11, 11, 2, 1, 893, 1, 14, false},
      {"last plane at the back bound", 1, 1, 11, 11, 2, 2, 894, 1, 14, false},
      {"diblocks 3-14: front bound 129", 1, 1, 11, 11, 2, 129, 500, 3, 14, false},
      {"diblocks 3-14 inside", 1, 1, 11, 11, 2, 130, 500, 3, 14, true},
      {"cosmic track touches the edge", 0, 1, 11, 11, 2, 2, 893, 1, 14, false},
      {"Kalman track ten cells from the back", 1, 1, 11, 10, 2, 2, 893, 1, 14, false},
      {"one cell from the plane ends", 1, 1, 11, 11, 1, 2, 893, 1, 14, false},
      {"empty mask", 1, 1, 11, 11, 2, 2, 893, 0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zev::NumuContained(c.cosFwd, c.cosBak, c.kalFwd, c.kalBak, c.edge, c.minPlane, c.maxPlane, c.first,
                                 c.last),
              c.contained)
        << c.name;
}

}  // namespace
