// The track clean-up on the tiny test detector (16 planes of 64 cells, plane 0 a y plane): the
// per-plane tables, the vertex-region rules for short and long views, planes above and below the
// MIP range, and overrides that stay in force.
#include "MuonRemove/art/TrackCleanUpAlg.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "NumuEnergy/test/NumuTestJob.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

using namespace numutest;

constexpr double kMip = 0.002;  // GeV/cm; range [0.0015, 0.0025], vertex cut-off 0.003

fhicl::ParameterSet Config()
{
  return fhicl::ParameterSet::make("MipRangeLow: 0.0015 MipRangeHigh: 0.0025 MipValue: 0.002 VertexRegionDeDxCutOff: 0.003");
}

/// Path length of a track along z through a plane (its cell depth).
double Depth(unsigned int p) { return 2 * Geom().Plane(p)->Cell(0)->HalfD(); }
/// PE giving `frac` times the expected MIP energy of plane p (0.01 GeV per PE).
float PE(unsigned int p, double frac) { return static_cast<float>(frac * kMip * Depth(p) / 0.01); }

/// A track along z through planes [0, nPlanes) at the centre of cell 20 of each view; the
/// energy of plane p in units of its expected MIP energy is frac(p); `extra` adds track hits
/// (plane, cell, frac).
struct Built {
  rb::Track track;
  std::map<unsigned int, art::Ptr<rb::CellHit>> first;  // the hit of cell 20 per plane
};

Built AlongZ(HitStore& store, unsigned int nPlanes, const std::function<double(unsigned int)>& frac,
             const std::vector<std::tuple<unsigned int, unsigned short, double>>& extra = {})
{
  const TVector3 a(Center(1, 20).X(), Center(0, 20).Y(), Center(0, 20).Z() - 3);
  const TVector3 b(a.X(), a.Y(), Center(nPlanes - 1, 20).Z() + 3);
  Built out;
  art::PtrVector<rb::CellHit> hits;
  for (unsigned int p = 0; p < nPlanes; ++p) {
    out.first[p] = store.Add(static_cast<unsigned short>(p), 20, PE(p, frac(p)));
    hits.push_back(out.first[p]);
  }
  for (const auto& [p, c, f] : extra) hits.push_back(store.Add(static_cast<unsigned short>(p), c, PE(p, f)));
  out.track = rb::Track(hits, a, TVector3(0, 0, 1));
  out.track.AppendTrajectoryPoint(b);
  return out;
}

double WeightOf(const std::vector<rb::WeightedHit>& list, unsigned short plane, unsigned short cell)
{
  for (const auto& wh : list)
    if (wh.hit->Plane() == plane && wh.hit->Cell() == cell) return wh.weight;
  return -1;
}

TEST(TrackCleanUpAlg, EmptyAndOnePlaneTracks)
{
  InEvent(kTiny, [](const art::Event&) {
    murem::TrackCleanUpAlg alg(Config());
    const rb::Track empty;
    const rb::Cluster slice;
    EXPECT_TRUE(alg.CleanUpTrack(empty, slice).empty());
    EXPECT_EQ(alg.ExtraEOnTrack(empty, slice), 0);
    EXPECT_TRUE(alg.ExtraEOnTrackPlanes(empty, slice).empty());
    int vtx[2] = {7, 7};
    alg.LastVertexPlanes(empty, vtx);
    EXPECT_EQ(vtx[0], -1);
    EXPECT_EQ(vtx[1], -1);

    HitStore store;
    art::PtrVector<rb::CellHit> hits;
    hits.push_back(store.Add(4, 20, 3));
    hits.push_back(store.Add(4, 21, 2));
    rb::Track one(hits, Center(4, 20), TVector3(0, 0.6, 0.8));
    one.AppendTrajectoryPoint(Center(4, 20) + TVector3(0, 6, 8));
    const auto dedx = alg.DeDxInPlane(one);
    ASSERT_EQ(dedx.size(), 1u);
    EXPECT_NEAR(dedx.at(4), one.TotalGeV() / one.TotalLength(), 1e-12);
  });
}

TEST(TrackCleanUpAlg, VertexRegionShortAndLongViews)
{
  InEvent(kTiny, [](const art::Event&) {
    murem::TrackCleanUpAlg alg(Config());
    HitStore store;
    const auto hot = [](unsigned int hotPlane) { return [=](unsigned int p) { return p == hotPlane ? 10.0 : 1.0; }; };
    struct Case {
      const char* what;
      unsigned int nPlanes;
      std::function<double(unsigned int)> frac;
      int x, y;
    } cases[] = {
      // Six entries per view: the per-plane dE/dx of the next three planes decides.
      {"short views, clean after the start", 12, hot(5), 1, 0},
      // Eight entries per view: the three-plane averages of the next four planes decide; the
      // hot plane 5 spoils the averages of planes 1, 3 and 5.
      {"long views, averages", 16, hot(5), 5, 6},
      {"never below the cut-off: the whole view", 16, [](unsigned int) { return 10.0; }, 15, 14},
    };
    for (const Case& c : cases) {
      const Built b = AlongZ(store, c.nPlanes, c.frac);
      int vtx[2];
      alg.LastVertexPlanes(b.track, vtx);
      EXPECT_EQ(vtx[0], c.x) << c.what;
      EXPECT_EQ(vtx[1], c.y) << c.what;
    }
  });
}

TEST(TrackCleanUpAlg, PlaneAboveTheRangeGivesAwayItsFarthestHits)
{
  InEvent(kTiny, [](const art::Event&) {
    murem::TrackCleanUpAlg alg(Config());
    HitStore store;
    // Plane 0 holds the track hit (0.5 MIP) and cells 21 (1 MIP) and 22 (0.7 MIP) farther out.
    const Built b = AlongZ(store, 16, [](unsigned int p) { return p == 0 ? 0.5 : 1.0; }, {{0, 21, 1.0}, {0, 22, 0.7}});
    const rb::Cluster slice(b.track.AllCells());
    const std::vector<rb::WeightedHit> list = alg.CleanUpTrack(b.track, slice);
    ASSERT_EQ(list.size(), b.track.NCell());
    EXPECT_EQ(WeightOf(list, 0, 20), 1);
    EXPECT_NEAR(WeightOf(list, 0, 21), 0.5, 1e-5) << "the hit that crosses the range is split";
    EXPECT_EQ(WeightOf(list, 0, 22), 0) << "hits beyond it go to the hadronic side";
    EXPECT_EQ(WeightOf(list, 1, 20), 1) << "in-range planes stay whole";

    const double eDep = kMip * Depth(0);
    EXPECT_NEAR(alg.ExtraEOnTrack(b.track, slice), 0.7 * eDep + 0.5 * eDep, 1e-6);
    const auto planes = alg.ExtraEOnTrackPlanes(b.track, slice);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes.at(0), 1.2 * eDep, 1e-6);
    const auto decided = alg.CleanUpWeightedHits(b.track, slice);
    ASSERT_EQ(decided.size(), 3u);
    EXPECT_EQ(decided[0].hit->Cell(), 20);
    EXPECT_EQ(decided[1].hit->Cell(), 22);
    EXPECT_EQ(decided[2].hit->Cell(), 21);
  });
}

TEST(TrackCleanUpAlg, PlaneBelowTheRangeTakesNearbySliceHits)
{
  InEvent(kTiny, [](const art::Event&) {
    murem::TrackCleanUpAlg alg(Config());
    HitStore store;
    const auto quiet = [](unsigned int p) { return p == 0 ? 0.3 : 1.0; };
    const double eDep = kMip * Depth(0);
    struct Case {
      const char* what;
      std::vector<std::pair<unsigned short, double>> sliceHits;  // plane-0 cell, MIP fraction
      std::vector<std::pair<unsigned short, double>> added;      // cell, weight
      double extra;                                              // in units of eDep
    } cases[] = {
      {"a hit five cells away is never added", {{21, 0.2}, {25, 0.2}}, {{21, 1}}, -0.2},
      {"the hit that overfills the plane gives only the missing energy", {{21, 0.2}, {24, 1.0}}, {{21, 1}, {24, 0.5}}, -0.7},
    };
    for (const Case& c : cases) {
      const Built b = AlongZ(store, 16, quiet);
      rb::Cluster slice(b.track.AllCells());
      for (const auto& [cell, f] : c.sliceHits) slice.Add(store.Add(0, cell, PE(0, f)));
      const std::vector<rb::WeightedHit> list = alg.CleanUpTrack(b.track, slice);
      ASSERT_EQ(list.size(), b.track.NCell() + c.added.size()) << c.what;
      for (std::size_t k = 0; k < c.added.size(); ++k) {
        const rb::WeightedHit& wh = list[b.track.NCell() + k];
        EXPECT_EQ(wh.hit->Cell(), c.added[k].first) << c.what << ": added after the track's hits, in order";
        EXPECT_NEAR(wh.weight, c.added[k].second, 1e-5) << c.what;
      }
      EXPECT_NEAR(alg.ExtraEOnTrack(b.track, slice), c.extra * eDep, 1e-6) << c.what << ": negative extra energy";
    }
  });
}

TEST(TrackCleanUpAlg, OverridesStayInForce)
{
  InEvent(kTiny, [](const art::Event&) {
    murem::TrackCleanUpAlg alg(Config());
    HitStore store;
    const Built b = AlongZ(store, 16, [](unsigned int p) { return p == 0 ? 0.5 : 1.0; }, {{0, 21, 1.0}, {0, 22, 0.7}});
    const rb::Cluster slice(b.track.AllCells());
    const float nominal = alg.ExtraEOnTrack(b.track, slice);
    double high = 1.0;  // nothing is above the range any more
    EXPECT_EQ(alg.ExtraEOnTrack(b.track, slice, &high), 0);
    EXPECT_EQ(alg.ExtraEOnTrack(b.track, slice), 0) << "the override stays for later calls";
    alg.reconfigure(Config());
    EXPECT_EQ(alg.ExtraEOnTrack(b.track, slice), nominal);
  });
}

}  // namespace
