// The muon identification's measurements, likelihood lookups and containment on the generated
// geometries: one-plane, two-point, reversed and vertical tracks, the cell-span rule, the
// near-detector catcher range; empty bins, axis edges, the pion column cap and the floor; stops
// near walls and in the muon catcher; unreadable histogram files.
#include <cmath>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "NumuEnergy/NumuEAlg.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "ReMId/func/Likelihood.h"
#include "ReMId/func/TrackMeasurement.h"
#include "TFile.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

using namespace numutest;

double HalfW(unsigned int p, unsigned int c) { return Geom().Plane(p)->Cell(static_cast<int>(c))->HalfW(); }
double HalfD(unsigned int p, unsigned int c) { return Geom().Plane(p)->Cell(static_cast<int>(c))->HalfD(); }

TEST(TrackMeasurement, OnePlaneTwoPointsAndReversed)
{
  InEvent(kTiny, [](const art::Event&) {
    HitStore store;
    // One plane: the sample sits at half the length, calibrated at w = 0.25, over the cells' width.
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(4, 20, 3));
    hits.push_back(store.Add(4, 21, 2));
    rb::Track one(hits, Center(4, 20), TVector3(0, 0.6, 0.8));
    one.AppendTrajectoryPoint(Center(4, 20) + TVector3(0, 6, 8));
    const remid::TrackMeasurement m1 = remid::MeasureTrack(one, Geom(), nullptr);
    ASSERT_EQ(m1.planes.size(), 1u);
    EXPECT_DOUBLE_EQ(m1.planes[0].dist, m1.length / 2);
    EXPECT_NEAR(m1.planes[0].dedx, 0.05 / (HalfW(4, 20) + HalfW(4, 21)), 1e-9);

    // Two points: R = (|P0 - P1|, 0), no scatters; every plane gets a sample.
    const rb::Track two = StraightTrack(store, Center(0, 20) - TVector3(0, 0, 3), Center(15, 20) + TVector3(0, 0, 3));
    const remid::TrackMeasurement m2 = remid::MeasureTrack(two, Geom(), nullptr);
    ASSERT_EQ(m2.range.size(), 2u);
    EXPECT_DOUBLE_EQ(m2.range[0], two.TotalLength());
    EXPECT_EQ(m2.range[1], 0);
    EXPECT_TRUE(m2.scatters.empty());
    EXPECT_EQ(m2.planes.size(), 16u);
    for (const auto& s : m2.planes) EXPECT_EQ(s.dist, 0) << "no trajectory point inside any plane: k* = 0";

    // Start z above stop z, one point per plane: distances are measured from the stop end.
    art::PtrVector<rb::CellHit> revHits;
    std::vector<TVector3> pts;
    for (int p = 15; p >= 0; --p) {
      revHits.push_back(store.Add(static_cast<unsigned short>(p), 20, 1.2f));
      pts.emplace_back(Center(1, 20).X(), Center(0, 20).Y(), Center(static_cast<unsigned int>(p), 20).Z());
    }
    rb::Track rev(revHits, pts[0], TVector3(0, 0, -1));
    for (std::size_t k = 1; k < pts.size(); ++k) rev.AppendTrajectoryPoint(pts[k]);
    const remid::TrackMeasurement m3 = remid::MeasureTrack(rev, Geom(), nullptr);
    ASSERT_EQ(m3.planes.size(), 16u);
    EXPECT_NEAR(m3.planes.front().dist, 0, 1e-9) << "plane 0 holds the stop";
    EXPECT_NEAR(m3.planes.back().dist, m3.length, 1e-9);
    EXPECT_EQ(m3.scatters.size(), 14u);
    for (const auto& s : m3.scatters) EXPECT_NEAR(s.cosScat, 1, 1e-12);
  });
}

TEST(TrackMeasurement, VerticalTrackAndCellSpan)
{
  InEvent(kTiny, [](const art::Event&) {
    HitStore store;
    // Vertical through x plane 5 with y-view hits in planes 4 and 6: the x plane's cosine is not a
    // number, the other view's is 0, so path = sqrt(0 + W^2 + 0) = W.
    const unsigned int px = Geom().Plane(5)->View() == geo::kX ? 5 : 6;
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(static_cast<unsigned short>(px), 30, 2));
    hits.push_back(store.Add(static_cast<unsigned short>(px - 1), 30, 2));
    hits.push_back(store.Add(static_cast<unsigned short>(px + 1), 30, 2));
    rb::Track vert(hits, Center(px, 30) - TVector3(0, 50, 0), TVector3(0, 1, 0));
    vert.AppendTrajectoryPoint(Center(px, 30) + TVector3(0, 50, 0));
    const remid::TrackMeasurement mv = remid::MeasureTrack(vert, Geom(), nullptr);
    bool found = false;
    for (const auto& s : mv.planes)
      if (s.plane == px) {
        found = true;
        EXPECT_NEAR(s.dedx, 0.02 / HalfW(px, 30), 1e-9);
      }
    EXPECT_TRUE(found);

    // Cells 10 and 12 of a plane of a track along z: W = HalfW(10) + 2 HalfW(11) + HalfW(12), g is
    // the rest of the centre distance, and with cos = 1 in both views path = sqrt(t^2 + g^2).
    const TVector3 a(Center(1, 10).X(), Center(0, 10).Y(), Center(0, 10).Z() - 3);
    const TVector3 b(a.X(), a.Y(), Center(15, 10).Z() + 3);
    rb::Track along = StraightTrack(store, a, b);
    const unsigned int p = 8;
    along.Add(store.Add(static_cast<unsigned short>(p), 12, 120));
    const remid::TrackMeasurement ma = remid::MeasureTrack(along, Geom(), nullptr);
    const double W = HalfW(p, 10) + 2 * HalfW(p, 11) + HalfW(p, 12);
    double c10[3], c12[3];
    Geom().Plane(p)->Cell(10)->GetCenter(c10);
    Geom().Plane(p)->Cell(12)->GetCenter(c12);
    const int v = Geom().Plane(p)->View() == geo::kX ? 0 : 1;
    const double g = std::fabs(c12[v] - c10[v]) - W, t = 2 * HalfD(p, 1);
    for (const auto& s : ma.planes)
      if (s.plane == p) {
        EXPECT_NEAR(s.dedx, (0.012 + 1.2) / std::sqrt(t * t + g * g), 1e-7);  // GeV are floats
      }
  });
}

TEST(TrackMeasurement, NearDetectorCatcherRange)
{
  InEvent(kNear, [](const art::Event&) {
    const numue::NumuEAlg alg(fhicl::ParameterSet::make("PIDModuleLabel: remid PIDMethod: false TMVApath: \"" ONYX_WEIGHTS_DIR "\""));
    const double zT = alg.NDTransitionZPos();
    HitStore store;
    const rb::Track t = StraightTrack(store, TVector3(0, 0, zT - 100), TVector3(0, 0, zT + 100), 1.2f, 1);
    const remid::TrackMeasurement m = remid::MeasureTrack(t, Geom(), &alg);
    ASSERT_EQ(m.range.size(), 3u);
    EXPECT_EQ(m.range[2], 0) << "ActiveTrackLengthFromMuonE(NDMuonEInCatcherOnly(0)) is 0";
    EXPECT_NEAR(m.range[1], alg.ActiveTrackLengthFromMuonE(alg.NDMuonEInCatcherOnly(100)), 1e-6);
    EXPECT_NEAR(m.range[0], m.range[1] + 100, 1e-6) << "the upstream segment counts as it is";
  });
}

TEST(Likelihood, BinsEdgesCapAndFloor)
{
  TH2D h("h", "", 4, 0, 400, 5, 0, 5);
  h.SetDirectory(nullptr);
  h.SetBinContent(1, 1, 30);
  h.SetBinContent(1, 2, 10);  // column 1 totals 40
  h.SetBinContent(3, 5, 4);   // column 3: all in the last y bin
  h.SetBinContent(4, 3, 8);   // column 4
  const remid::LikelihoodHist lh(h);
  EXPECT_DOUBLE_EQ(lh.Probability(50, 0.5), 0.75);
  EXPECT_DOUBLE_EQ(lh.Probability(50, 3.5), 1.0 / 40) << "an empty bin of a column of total 40";
  EXPECT_DOUBLE_EQ(lh.Probability(-10, 1.5), 0.25) << "below the axis: bin 1";
  EXPECT_DOUBLE_EQ(lh.Probability(250, 5.0), 1.0) << "on the upper edge: the last bin";
  EXPECT_DOUBLE_EQ(lh.Probability(250, 99), 1.0);
  EXPECT_DOUBLE_EQ(lh.Probability(1000, 2.5), 1.0) << "beyond x: the last column";
  EXPECT_DOUBLE_EQ(lh.Probability(1000, 2.5, 3), 1.0 / 4) << "capped at column 3: its empty bin";
  EXPECT_DOUBLE_EQ(lh.Probability(150, 2.5), 1.0 / 52) << "an empty column: 1 over the histogram's total";
  int xb, yb;
  remid::LikelihoodHist::Get2DHistoBins(h, 400, 5, xb, yb);
  EXPECT_EQ(xb, 4);
  EXPECT_EQ(yb, 5);
}

TEST(Likelihood, UnreadableFilesNameFileAndHistogram)
{
  const std::string dir = ::testing::TempDir();
  const std::string other = dir + "numu_other_hist.root", empty = dir + "numu_empty_hist.root";
  {
    std::unique_ptr<TFile> f(TFile::Open(other.c_str(), "RECREATE"));
    TH2D h("Other", "", 2, 0, 1, 2, 0, 1);
    h.SetDirectory(nullptr);
    h.SetBinContent(1, 1, 1);
    f->WriteTObject(&h);
    f->Close();
    std::unique_ptr<TFile> g(TFile::Open(empty.c_str(), "RECREATE"));
    TH2D e("DedxVxS", "", 2, 0, 1, 2, 0, 1);
    e.SetDirectory(nullptr);
    g->WriteTObject(&e);
    g->Close();
  }
  const struct {
    std::string file, expect;
  } cases[] = {{dir + "no_such_file.root", "cannot open"}, {other, "is missing"}, {empty, "has no content"}};
  for (const auto& c : cases) {
    try {
      remid::LikelihoodHist::FromFile(c.file, "DedxVxS");
      ADD_FAILURE() << c.file;
    }
    catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "RecoMuon");
      const std::string what = e.what();
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
      EXPECT_NE(what.find(c.file), std::string::npos) << what;
      EXPECT_NE(what.find("DedxVxS"), std::string::npos) << what;
    }
  }
}

TEST(Containment, WallsAndMuonCatcher)
{
  InEvent(kFar, [](const art::Event&) {
    const double w = Geom().DetHalfWidth();
    auto track = [](std::vector<TVector3> pts) {
      rb::Track t(art::PtrVector<rb::CellHit>(), pts[0], (pts[1] - pts[0]).Unit());
      for (std::size_t i = 1; i < pts.size(); ++i) t.AppendTrajectoryPoint(pts[i]);
      return t;
    };
    const TVector3 stop(w - 30, 0, 3000);
    EXPECT_FALSE(remid::IsTrackContained(track({{0, 0, 2800}, {w - 130, 0, 2900}, stop}), Geom()))
      << "heading into the wall 30 cm away";
    EXPECT_TRUE(remid::IsTrackContained(track({{w - 30, 0, 2800}, {w - 30, 0, 2900}, stop}), Geom()))
      << "heading along the detector";
    EXPECT_FALSE(remid::IsTrackContained(track({{w - 30, 0, 2800}, stop}), Geom())) << "two points";
  });
  InEvent(kNear, [](const art::Event&) {
    const double h = Geom().DetHalfHeight(), l = Geom().DetLength();
    auto track = [](TVector3 a, TVector3 b, TVector3 c) {
      rb::Track t(art::PtrVector<rb::CellHit>(), a, (b - a).Unit());
      t.AppendTrajectoryPoint(b);
      t.AppendTrajectoryPoint(c);
      return t;
    };
    const double z = l - 60;  // in the muon catcher
    EXPECT_FALSE(remid::IsTrackContained(track({0, h / 3 - 40, z - 200}, {0, h / 3 - 40, z - 100}, {0, h / 3 - 40, z}), Geom()))
      << "above h/3 - 50 in the catcher";
  });
}

}  // namespace
