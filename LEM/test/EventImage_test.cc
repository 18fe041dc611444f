// Event images, the kernel table, potentials, energies and matched-charge fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"
#include "LEM/test/LemTestUtil.h"

#include "TH2.h"

using namespace lem;
using lemtest::Event;
using lemtest::Summary;

namespace {

TEST(EventImage, ChargeWeighting) {
  struct Case {
    const char* what;
    double power, decay;
    int plane, cell;
    double q, want;
  } cases[] = {
      {"no weighting keeps the charge", 1, 0, 10, 40, 7.5, 7.5},
      {"square root by default", 0.5, 0, 10, 40, 4, 2},
      {"reference point keeps its charge whatever the decay", 1, 0.3, 64, 128, 9, 9},
      {"decay over distance 5 (3, 4)", 1, 0.1, 67, 132, 10, 10 * std::exp(-0.5)},
      {"power then decay", 0.5, 0.1, 64, 138, 16, 4 * std::exp(-1.0)},
  };
  for (const Case& c : cases) {
    const double p = EventSummary::fgChargePower, d = EventSummary::fgDecayRate;
    EventSummary::fgChargePower = c.power;
    EventSummary::fgDecayRate = c.decay;
    EventSummary s({LiteHit(c.plane, c.cell, c.q, 0)}, 3, {});
    EventSummary::fgChargePower = p;
    EventSummary::fgDecayRate = d;
    ASSERT_EQ(s.nhits, 1) << c.what;
    EXPECT_FLOAT_EQ(s.hits[0].pecorr, float(c.want)) << c.what;
    EXPECT_DOUBLE_EQ(s.totalPE, double(s.hits[0].pecorr)) << c.what;
    EXPECT_EQ(s.id, 3);
  }
}

TEST(EventImage, HitsSortedTotalAndLength) {
  EventSummary s = Summary({{70, 3, 1}, {64, 200, 2}, {66, 1, 4}});
  ASSERT_EQ(s.nhits, 3);
  EXPECT_EQ(s.hits[0].Plane(), 64);
  EXPECT_EQ(s.hits[2].Plane(), 70);
  EXPECT_DOUBLE_EQ(s.totalPE, 7);
  EXPECT_EQ(s.Length(), 6);
  EXPECT_EQ(Summary({}).Length(), 0);
  EXPECT_EQ(Summary({{9, 9, 1}}).Length(), 0);
  LiteHit h(3, 250, 1.5, 7);
  EXPECT_EQ(h.cellIdx, 3 * 256 + 250);
  h.SetPlane(5);
  EXPECT_EQ(h.Cell(), 250);
  h.SetCell(2);
  EXPECT_EQ(h.Plane(), 5);
  std::ostringstream os;
  os << h;
  EXPECT_EQ(os.str(), "1.5 PECorr on plane 5, cell 2");
}

TEST(EventImage, CopiesOwnTheirArrays) {
  EventSummary a = Summary({{1, 1, 1}, {3, 1, 2}}, {13, 22});
  EventSummary b = a;
  b.hits[0].pecorr = 99;
  b.partPdgs[1] = 0;
  EXPECT_EQ(a.hits[0].pecorr, 1);
  EXPECT_EQ(a.partPdgs[1], 22);
  MatchableEvent m(a), n;
  n = m;
  EXPECT_NE(n.hits, m.hits);
  EXPECT_EQ(n.selfEnergy, m.selfEnergy);
  EXPECT_EQ(n.weight, 1);
}

TEST(EventImageDeath, ChargeNotAboveZeroStops) {
  EXPECT_DEATH(LiteHit(1, 1, 0.0, 0), "pecorr > 0");
  EXPECT_DEATH(LiteHit(1, 1, 1e-50, 0), "pecorr > 0");  // zero as a float
}

TEST(EventImage, Downsampling) {
  // Factor 1: planes 0 and 2 -> coarse plane 0, 1 and 3 -> 1; cells 6 and 7 -> 3; packed p * 128 + c.
  MatchableEvent ev = Event({{0, 6, 1}, {2, 7, 2}, {1, 6, 4}, {3, 7, 8}, {4, 100, 16}});
  MatchableEvent d = ev.Downsampled(1);
  ASSERT_EQ(d.nhits, 3);
  EXPECT_EQ(d.hits[0].cellIdx, 0 * 128 + 3);
  EXPECT_FLOAT_EQ(d.hits[0].pecorr, 3);
  EXPECT_EQ(d.hits[1].cellIdx, 1 * 128 + 3);
  EXPECT_FLOAT_EQ(d.hits[1].pecorr, 12);
  EXPECT_EQ(d.hits[2].cellIdx, 2 * 128 + 50);
  EXPECT_DOUBLE_EQ(d.totalPE, ev.totalPE);
  EXPECT_EQ(d.selfEnergy, ev.selfEnergy);
  // Factor 0 only merges hits of one cell.
  MatchableEvent d0 = ev.Downsampled(0);
  ASSERT_EQ(d0.nhits, ev.nhits);
  for (int k = 0; k < ev.nhits; ++k) EXPECT_EQ(d0.hits[k].cellIdx, ev.hits[k].cellIdx);
  // Total charge is kept for every factor.
  auto evs = lemtest::RandomEvents(5, 4, 80);
  for (const auto& e : evs)
    for (int f = 0; f <= 3; ++f) {
      const MatchableEvent c = e.Downsampled(f);
      double sum = 0;
      for (int k = 0; k < c.nhits; ++k) sum += c.hits[k].pecorr;
      EXPECT_NEAR(sum, e.totalPE, 1e-3 * e.totalPE) << "factor " << f;
    }
}

TEST(EventImage, Flipping) {
  MatchableEvent ev = Event({{2, 100, 1}, {3, 100, 2}, {4, 0, 3}});
  struct Case {
    bool fe, fo;
    std::vector<std::pair<int, int>> want;  // (plane, cell) in order
  } cases[] = {
      {false, false, {{2, 100}, {3, 100}, {4, 0}}},
      {true, false, {{2, 156}, {3, 100}}},  // cell 0 of a flipped view leaves the copy
      {false, true, {{2, 100}, {3, 156}, {4, 0}}},
      {true, true, {{2, 156}, {3, 156}}},
  };
  for (const Case& c : cases) {
    MatchableEvent f = ev.Flipped(c.fe, c.fo);
    ASSERT_EQ(f.nhits, c.want.size()) << c.fe << c.fo;
    for (size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_EQ(f.hits[k].Plane(), c.want[k].first);
      EXPECT_EQ(f.hits[k].Cell(), c.want[k].second);
    }
    EXPECT_EQ(f.selfEnergy, ev.selfEnergy);
  }
}

TEST(EventImage, IsSigAndDescription) {
  struct Case {
    int pdg, ccnc, orig;
    bool sig;
  } cases[] = {{12, 0, 14, true}, {-12, 0, -14, true}, {12, 0, 12, false}, {12, 1, 14, false}, {14, 0, 14, false}};
  for (const Case& c : cases) {
    EventSummary s;
    s.pdg = c.pdg;
    s.ccnc = c.ccnc;
    s.origPdg = c.orig;
    EXPECT_EQ(s.IsSig(), c.sig) << c.pdg << " " << c.ccnc << " " << c.orig;
  }
  EventSummary s = Summary({{1, 1, 1234.7}});
  s.origPdg = 14;
  s.pdg = 12;
  s.y = 0.25;
  EXPECT_EQ(std::string(s.Description().Data()), "CC #nu_{#mu}#rightarrow#nu_{e}, y=0.25, 1234PE");
  s.ccnc = 1;
  s.origPdg = -16;
  s.pdg = 2112;
  EXPECT_EQ(std::string(s.Description().Data()), "NC #bar{#nu}_{#tau}#rightarrowpdg 2112, y=0.25, 1234PE");
}

TEST(EventImage, LibrarySummaryArithmeticAndText) {
  LibrarySummary a{10, 2, 3, 1.5, 2.5, 4};
  LibrarySummary b = a;
  b += LibrarySummary();
  EXPECT_EQ(b.N, 10);
  EXPECT_EQ(b.totSig, 2.5);
  b += a;
  EXPECT_EQ(b.N, 20);
  EXPECT_EQ(b.nSwapNC, 6);
  EXPECT_EQ(b.totEnrich, 8);
  std::ostringstream os;
  os << a;
  EXPECT_EQ(os.str(), "10 events, weighted to 2.5 signal, 1.5 background and 4 enriched background");
}

TEST(EventImage, SelfEnergyIsTheDirectDoubleSum) {
  auto evs = lemtest::RandomEvents(11, 3, 40);
  const DistanceMap& dm = DistanceMap::Instance();
  for (const auto& ev : evs) {
    double direct = 0;  // 1/2 over all ordered same-view pairs
    for (int i = 0; i < ev.nhits; ++i)
      for (int j = 0; j < ev.nhits; ++j)
        if ((ev.hits[i].Plane() - ev.hits[j].Plane()) % 2 == 0)
          direct += 0.5 * ev.hits[i].pecorr * ev.hits[j].pecorr * dm.InvDist(ev.hits[i], ev.hits[j]);
    EXPECT_NEAR(ev.selfEnergy, direct, 1e-5 * direct);
  }
}

TEST(EventImage, SaveImageWritesSvg) {
  const std::string path = (std::filesystem::temp_directory_path() / ("lem_image_" + std::to_string(getpid()) + ".svg")).string();
  Event({{64, 128, 5}, {65, 120, 3}}).SaveImage(path.c_str(), "trial");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("<svg"), std::string::npos);
  std::filesystem::remove(path);
}

// ---- kernel, potentials, energies ----

TEST(Kernel, TableLookupsAndFunction) {
  const DistanceMap& dm = DistanceMap::Instance();
  EXPECT_EQ(dm.InvDist(LiteHit(4, 50, 1, 0), LiteHit(6, 60, 1, 0)), dm.fInvDistMap[2][10]);
  EXPECT_EQ(dm.InvDist(6, 4, 256, 0), 0);
  EXPECT_DOUBLE_EQ(DistanceMap::DistFunc(1, 0), std::pow(3.5, -0.25));
  EXPECT_DOUBLE_EQ(dm.fInvDistMap[7][0], DistanceMap::DistFunc(7, 0));
  EXPECT_TRUE(std::isfinite(dm.fInvDistMap[0][0]));
  EXPECT_GT(dm.fInvDistMap[0][0], dm.fInvDistMap[0][1]);
  DistanceMap::fgExpMode = true;
  EXPECT_DOUBLE_EQ(DistanceMap::DistFunc(0, 0), 1);
  DistanceMap::fgExpMode = false;
  std::unique_ptr<TH2> h(dm.MakeHist());
  EXPECT_TRUE(h);
}

TEST(KernelDeath, DifferentViewsStop) {
  EXPECT_DEATH(DistanceMap::Instance().InvDist(3, 4, 0, 0), "dp%2 == 0");
}

TEST(Kernel, SettingAfterTheTableWarnsAndIsIgnored) {
  DistanceMap::Instance();
  testing::internal::CaptureStderr();
  DistanceMap::SetPlaneScale(7);
  DistanceMap::SetCellScale(DistanceMap::fgCellScale);  // same value: silent
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("PlaneScale"), std::string::npos) << err;
  EXPECT_EQ(err.find("CellScale"), std::string::npos) << err;
  EXPECT_EQ(DistanceMap::fgPlaneScale, 3.5);
}

TEST(Potential, FourMirrorsOfOneHit) {
  MatchableEvent ev = Event({{10, 100, 1}});
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(ev, *Vs);
  for (int fe = 0; fe < 2; ++fe)
    for (int fo = 0; fo < 2; ++fo) {
      const float* row = Vs->V[fe][fo].V.data() + 10 * 256;
      EXPECT_EQ(std::max_element(row, row + 256) - row, fe ? 156 : 100) << fe << fo;
      EXPECT_EQ(Vs->V[fe][fo].V[11 * 256 + 5], 0.f);  // the other view holds nothing
    }
}

TEST(Potential, MirrorCopiesEqualTheMirroredTrial) {
  // Hits in cells 0 and 1 exercise the column outside the image.
  MatchableEvent ev = Event({{10, 0, 2}, {12, 1, 3}, {11, 0, 5}, {13, 255, 1}, {20, 128, 4}});
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(ev, *Vs);
  for (int fe = 0; fe < 2; ++fe)
    for (int fo = 0; fo < 2; ++fo) {
      Potential direct;
      FillPotential(ev, direct, fe, fo);
      for (int k = 0; k < 65536; ++k) ASSERT_NEAR(Vs->V[fe][fo].V[k], direct.V[k], 1e-5) << fe << fo << " " << k;
    }
}

TEST(Potential, CoarseIsNeverBelowItsBlock) {
  auto ev = lemtest::RandomEvents(3, 1, 60)[0];
  Potential V;
  FillPotential(ev, V, false, false);
  for (int f = 0; f <= 2; ++f) {
    const Potential c = V.Downsampled(f);
    for (int p = 0; p < 256; ++p)
      for (int cell = 0; cell < 256; ++cell) {
        const int k = (((p >> (f + 1)) * 2 + p % 2) << (8 - f)) + (cell >> f);
        ASSERT_GE(c.V[k], V.V[p * 256 + cell]);
      }
  }
}

TEST(Energy, SelfZeroCoarseBoundAndMatchedCharge) {
  auto evs = lemtest::RandomEvents(8, 6, 50);
  for (const auto& a : evs) {
    auto Vs = std::make_unique<FlippedPotentials>();
    FillPotential(a, *Vs);
    EXPECT_NEAR(CalcEnergy(Vs->V[0][0], a, a), 0, 1e-4 * a.selfEnergy);
    EXPECT_NEAR(FracChargeMatched(a, a, false, false), 1, 1e-6);
    const ChargeTable q(a);
    for (const auto& b : evs)
      for (int f = 0; f <= 2; ++f)
        for (int fe = 0; fe < 2; ++fe)
          for (int fo = 0; fo < 2; ++fo) {
            const float full = CalcEnergy(Vs->V[fe][fo], a, b);
            const float coarse = CalcEnergy(Vs->V[fe][fo].Downsampled(f), a, b.Downsampled(f));
            EXPECT_LE(coarse, full + 1e-5f * (a.selfEnergy + b.selfEnergy));  // float rounding
            EXPECT_EQ(FracChargeMatched(q, b, fe, fo), FracChargeMatched(a, b, fe, fo));
          }
  }
  EXPECT_EQ(FracChargeMatched(Event({{2, 2, 1}}), Event({{2, 3, 1}, {5, 2, 1}}), false, false), 0);
  // A mirrored hit of cell 0 lands outside the image and matches nothing.
  EXPECT_EQ(FracChargeMatched(Event({{2, 0, 1}}), Event({{2, 0, 1}}), true, false), 0);
  // Mirror matching: b is a mirrored in the even view.
  MatchableEvent a = Event({{2, 100, 3}, {3, 90, 2}});
  MatchableEvent b = a.Flipped(true, false);
  EXPECT_NEAR(FracChargeMatched(a, b, true, false), 1, 1e-6);
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(a, *Vs);
  EXPECT_NEAR(CalcEnergy(Vs->V[1][0], a, b), 0, 1e-4 * a.selfEnergy);
}

}  // namespace
