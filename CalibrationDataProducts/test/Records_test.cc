// The calibration records: defaults and sentinels, the timing model's figures, the two fits, the
// hit lists and extents, the DCM summary tables and the drift record's text form.
#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "CalibrationDataProducts/DCMStat.h"
#include "CalibrationDataProducts/DriftResponse.h"
#include "CalibrationDataProducts/PCHit.h"
#include "CalibrationDataProducts/TCTrack.h"

using onyxdaq::cnv::kFARDET;
using onyxdaq::cnv::kNEARDET;

namespace {

caldp::PCHit MakeHit(geo::View_t view, int plane, float tns, float readDist, float flightLen, float pe = 100)
{
  caldp::PCHit h;
  h.SetView(view);
  h.SetPlane(plane);
  h.SetCell(plane + 1);
  h.SetTNS(tns);
  h.SetReadDist(readDist);
  h.SetFlightLen(flightLen);
  h.SetPE(pe);
  return h;
}

// Hits live in a vector that stands for one product; the Ptrs point into it.
struct HitProduct {
  std::vector<caldp::PCHit> hits;
  art::ProductID id{77};
  art::Ptr<caldp::PCHit> Ptr(std::size_t i) const { return art::Ptr<caldp::PCHit>(id, &hits[i], i); }
};

}  // namespace

TEST(PCHit, DefaultsAndSentinels)
{
  const caldp::PCHit h;
  EXPECT_EQ(h.View(), geo::kXorY);
  for (int v : {h.Plane(), h.Cell(), h.Diblock(), h.DCM(), h.APD(), h.Pixel()}) EXPECT_EQ(v, -1);
  EXPECT_EQ(h.W(), -10000.f);
  EXPECT_EQ(h.TNS(), -10000.f);
  EXPECT_EQ(h.FlightLen(), -1.f);
  EXPECT_EQ(h.ReadDist(), -1.f);
  EXPECT_TRUE(h.GoodTime());
  for (float v : {h.PE(), h.Path(), h.TrueMeV(), h.TruePE(), h.PoissonLambda()}) EXPECT_EQ(v, 0.f);
}

TEST(TCTrack, TimingModelFigures)
{
  const caldp::TCTrack t;
  struct Case {
    const char* what;
    double got, want, tol;
  } cases[] = {
    {"far fine 100 PE", t.TNSUncertainty(100, true, kFARDET), 13.8608, 1e-4},
    {"far coarse 100 PE", t.TNSUncertainty(100, false, kFARDET), 161.963, 1e-3},
    {"near fine equals far", t.TNSUncertainty(100, true, kNEARDET), t.TNSUncertainty(100, true, kFARDET), 0},
    {"ROZI fine", t.TNSUncertainty(100, true, onyxdaq::cnv::kROZI), 144, 0},
    {"ROZI coarse 3 PE", t.TNSUncertainty(3, false, onyxdaq::cnv::kROZI), 144, 0},
    {"far correction at 0", t.ReadoutDistCorrection(0, kFARDET), -9.63368, 1e-9},
    {"far correction at 500", t.ReadoutDistCorrection(500, kFARDET), -10.7609, 1e-4},
    {"far correction at 1000", t.ReadoutDistCorrection(1000, kFARDET), -14.6843, 1e-4},
    {"near correction", t.ReadoutDistCorrection(700, kNEARDET), 0, 0},
    {"far fibre speed at 500", t.CalcFiberVelocity(500, kFARDET), 14.9736, 1e-4},
    {"far fibre speed at 0", t.CalcFiberVelocity(0, kFARDET), 0, 0},
    {"far fibre speed far away", t.CalcFiberVelocity(1e7, kFARDET), 15.7446, 1e-4},
    {"near fibre speed", t.CalcFiberVelocity(3, kNEARDET), 15.7446, 0},
    {"far travel time at 500", t.FiberTravelTime(500, kFARDET), 500 / 14.9736, 1e-4},
    {"far travel time at 0: the limit", t.FiberTravelTime(0, kFARDET), 25.745097582 / 15.7446, 1e-12},
    {"near travel time at 0", t.FiberTravelTime(0, kNEARDET), 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.tol) << c.what;
}

TEST(TCTrack, EmptyExtentsAndAddOrder)
{
  caldp::TCTrack t;
  EXPECT_EQ(t.NPCHit(), 0u);
  EXPECT_EQ(t.MinPlane(geo::kX), INT_MAX);
  EXPECT_EQ(t.MaxPlane(geo::kX), -INT_MAX);
  EXPECT_EQ(t.MinCell(geo::kY), INT_MAX);
  EXPECT_EQ(t.MinTNS(geo::kY), DBL_MAX);
  EXPECT_EQ(t.MaxTNS(geo::kY), -DBL_MAX);
  EXPECT_EQ(t.MinPath(), DBL_MAX);

  HitProduct p;
  p.hits = {MakeHit(geo::kX, 3, 10, 100, 5), MakeHit(geo::kY, 4, 11, 200, 6), MakeHit(geo::kX, 5, 12, 300, 7),
            MakeHit(geo::kY, 6, 13, 400, 8)};
  t.Add({p.Ptr(0), p.Ptr(1), p.Ptr(2), p.Ptr(3)});
  EXPECT_EQ(t.NXPCHit(), 2u);
  EXPECT_EQ(t.NPCHit(geo::kY), 2u);
  EXPECT_EQ(t.PCHit(2).key(), 1u) << "global index n_X is the first Y hit";
  EXPECT_EQ(t.PCHit(geo::kXorY, 3).key(), 3u);
  EXPECT_EQ(t.AllPCHits().size(), 4u);
  EXPECT_EQ(t.MinPlane(), 3);
  EXPECT_EQ(t.MaxPlane(geo::kX), 5);
  EXPECT_EQ(t.MinPlane(geo::kY), 4);
  EXPECT_EQ(t.MaxCell(), 7);
  EXPECT_EQ(t.MinTNS(), 10);
  EXPECT_EQ(t.MaxPath(geo::kX), 7) << "extents of path are flight lengths";

  // By reference: a hit in the middle of its list goes; one not in the track changes nothing.
  caldp::TCTrack r = t;
  r.RemovePCHit(p.Ptr(3));
  EXPECT_EQ(r.NYPCHit(), 1u);
  EXPECT_EQ(r.YPCHit(0).key(), 1u);
  HitProduct other;
  other.id = art::ProductID(78);
  other.hits = p.hits;
  r.RemovePCHit(other.Ptr(0));
  EXPECT_EQ(r.NPCHit(), 3u);
  EXPECT_TRUE(r.AllDropPCHits().empty());
  // By global index, keeping the order of the others.
  r.RemovePCHit(0u);
  EXPECT_EQ(r.NXPCHit(), 1u);
  EXPECT_EQ(r.XPCHit(0).key(), 2u);
}

TEST(TCTrack, FiberVelocityFit)
{
  // Times on a line of 1/15 ns per cm (speed 15 cm/ns) plus the model's correction, one outlier.
  HitProduct p;
  caldp::TCTrack model;
  for (int i = 0; i < 8; ++i) {
    const float d = 100.f * (i + 1);
    float tns = 50 + d / 15 - model.ReadoutDistCorrection(d, kFARDET);
    if (i == 5) tns += 200;
    p.hits.push_back(MakeHit(i % 2 ? geo::kY : geo::kX, i, tns, d, 0));
  }
  auto fill = [&](caldp::TCTrack& t) {
    for (std::size_t i = 0; i < p.hits.size(); ++i) t.Add(p.Ptr(i));
  };

  caldp::TCTrack once;
  fill(once);
  std::vector<double> res;
  double icept = 0, chi2 = 0;
  const double vOnce = once.CalculateFiberVelocity(1e9, &res, &icept, &chi2, kFARDET, false, true);
  EXPECT_EQ(res.size(), 8u) << "large timeResid: one fit, one residual per hit";
  EXPECT_DOUBLE_EQ(once.FiberVelocity(), vOnce);
  EXPECT_GT(chi2, 0);

  caldp::TCTrack clean;
  fill(clean);
  const double vClean = clean.CalculateFiberVelocity(3, &res, &icept, &chi2, kFARDET, true, false);
  EXPECT_NEAR(vClean, 15, 1e-3) << "the outlier is removed";
  EXPECT_EQ(res.size(), 7u);
  EXPECT_EQ(clean.NPCHit(), 7u);
  ASSERT_EQ(clean.AllDropPCHits().size(), 1u);
  EXPECT_EQ(clean.AllDropPCHits()[0].key(), 5u);
  EXPECT_NEAR(icept, 50, 1e-3);
  EXPECT_EQ(clean.FiberVelocity(), 0) << "no overwrite";

  caldp::TCTrack zero;
  fill(zero);
  zero.CalculateFiberVelocity(0, &res, &icept, &chi2, kFARDET, false, false);
  EXPECT_EQ(res.size(), 2u) << "timeResid 0 removes points until two remain";
  EXPECT_EQ(zero.NPCHit(), 8u) << "without removeHits the track keeps its hits";

  // No fit: fewer than two hits, or every hit at one readout distance.
  HitProduct same;
  same.hits = {MakeHit(geo::kX, 1, 10, 300, 0), MakeHit(geo::kY, 2, 20, 300, 0)};
  caldp::TCTrack one, flat;
  one.Add(p.Ptr(0));
  flat.Add(same.Ptr(0));
  flat.Add(same.Ptr(1));
  for (caldp::TCTrack* t : {&one, &flat}) {
    std::vector<double> keep = {1, 2, 3};
    double ic = 123, c2 = 456;
    EXPECT_DOUBLE_EQ(t->CalculateFiberVelocity(3, &keep, &ic, &c2, kFARDET, true, true), -1.0 / 99);
    EXPECT_EQ(keep.size(), 3u);
    EXPECT_EQ(ic, 123);
    EXPECT_EQ(c2, 456);
    EXPECT_DOUBLE_EQ(t->FiberVelocity(), -1.0 / 99);
    EXPECT_TRUE(std::isfinite(t->FiberVelocity()));
  }
}

TEST(TCTrack, MuonVelocityFit)
{
  // A particle at c along the flight distance, fibre speed 15 cm/ns.
  HitProduct p;
  for (int i = 0; i < 5; ++i) {
    const float flight = 50.f * i, d = 100.f + 40 * i;
    p.hits.push_back(MakeHit(geo::kX, i, 20 + flight / 29.9792458f + d / 15, d, flight));
  }
  caldp::TCTrack t;
  for (std::size_t i = 0; i < p.hits.size(); ++i) t.Add(p.Ptr(i));
  std::vector<double> res = {9};
  double icept = 0, chi2 = -1;
  EXPECT_NEAR(t.CalculateMuonVelocity(&res, &icept, &chi2, kNEARDET, 15), 1, 1e-4);
  EXPECT_EQ(res.size(), 5u);
  EXPECT_NEAR(icept, 20, 1e-3);

  caldp::TCTrack one;
  one.Add(p.Ptr(0));
  res = {1, 2};
  icept = 7;
  chi2 = 8;
  EXPECT_EQ(one.CalculateMuonVelocity(&res, &icept, &chi2, kFARDET, 9999), -5);
  EXPECT_TRUE(res.empty());
  EXPECT_EQ(icept, 7);
  EXPECT_EQ(chi2, 8);
}

TEST(DCMRecords, SummaryAndOffset)
{
  caldp::DCMSummary s;
  EXPECT_EQ(s.StartTime(), 4294967294u);
  EXPECT_EQ(s.EndTime(), 0u);
  for (int i = 0; i < caldp::kDCMNumMax; ++i) {
    EXPECT_EQ(s.DCMUseIndx(i), 0);
    for (int j = 0; j < caldp::kDCMNumMax; ++j) {
      ASSERT_EQ(s.DCMOffsetCountIndx(i, j), 0);
      ASSERT_EQ(s.DCMOffsetSumIndx(i, j), 0.f);
      ASSERT_EQ(s.DCMOffsetSumSquareIndx(i, j), 0.f);
    }
  }
  s.SetDCMOffsetCountIndx(3, 7, 5);
  s.SetDCMOffsetSumIndx(3, 7, 1.5f);
  s.SetDCMOffsetSumSquareIndx(3, 7, 2.5f);
  s.SetDCMUseIndx(167, 9);
  EXPECT_EQ(s.DCMOffsetCountIndx(3, 7), 5);
  EXPECT_EQ(s.DCMOffsetCountIndx(7, 3), 0);
  EXPECT_EQ(s.DCMOffsetSumIndx(7, 3), 0.f);
  EXPECT_EQ(s.DCMOffsetSumSquareIndx(3, 7), 2.5f);
  EXPECT_EQ(s.DCMUse()[167], 9);
  const caldp::DCMSummary copy = s;
  EXPECT_EQ(copy.DCMOffsetSum()[3][7], 1.5f);
  EXPECT_DEATH(s.DCMOffsetCountIndx(0, 168), "i < kDCMNumMax|j < kDCMNumMax|DCM_PAIR_OK|Assertion");
  EXPECT_DEATH(s.SetDCMUseIndx(-1, 0), "Assertion");

  caldp::DCMOffset o;
  EXPECT_EQ(o.DCM(), 0);
  EXPECT_EQ(o.Offset(), 0.f);
  EXPECT_EQ(o.Sigma(), 0.f);
  EXPECT_EQ(o.Stats(), 0);
  EXPECT_EQ(o.StartTime(), 0u);
  EXPECT_EQ(o.EndTime(), 0u);
  o.SetStats(7);
  EXPECT_EQ(o.Stats(), 7);
  EXPECT_EQ(o.stats, 7.0f);
  o.stats = 6.99f;
  EXPECT_EQ(o.Stats(), 6) << "truncation toward zero";
  o.stats = -2.5f;
  EXPECT_EQ(o.Stats(), -2);
}

TEST(DriftResponse, TextFormAndKeys)
{
  caldp::DriftResponse r(1234, 100, 200);
  r.AddChannelResponse(9, 1, 2, 3, 4);
  r.AddChannelResponse(5, 10.5, 0.25, 3, 40);
  testing::internal::CaptureStdout();
  r.AddChannelResponse(5, 99, 99, 99, 99);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Print an error message here about the entry already existing.\n");
  EXPECT_EQ(r.Mean(5), 10.5);
  EXPECT_EQ(r.NHits(5), 40.0);

  std::ostringstream os;
  os << r;
  EXPECT_EQ(os.str(),
            "Run = 1234 StartTime = 100 EndTime = 200\nResponse for channel 5 is\n\tMean: 10.50\n\tMeanErr: 0.25"
            "\n\tRMS: 3.00\n\tNHits: 40\n");
  os << 1.0;
  EXPECT_TRUE(os.str().ends_with("1.00")) << "fixed, two decimals stay on the stream";

  std::ostringstream empty;
  empty << caldp::DriftResponse(7, 1, 2);
  EXPECT_EQ(empty.str(), "Run = 7 StartTime = 1 EndTime =   2\n");

  double m, e, rms;
  int n;
  EXPECT_FALSE(r.GetChannelResponse(6, m, e, rms, n));
  EXPECT_EQ(m, -1);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(rms, -1);
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(r.GetChannelResponse(9, m, e, rms, n));
  EXPECT_EQ(n, 4);
  EXPECT_FALSE(r.CheckForChannel(6));
  for (double v : {r.Mean(6), r.MeanErr(6), r.RMS(6), r.NHits(6)}) EXPECT_EQ(v, -1);
  EXPECT_EQ(caldp::DriftResponse().Run(), -1);
}
