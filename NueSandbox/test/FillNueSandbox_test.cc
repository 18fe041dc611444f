// The sandbox producer in far-detector data jobs on planted slices (flat calibrator: PECorr = PE):
// the regression track only with two calibrated hits in each view, the row of cells, the MIP
// band's open ends and the MIP boxes without MIP hits or with them in one view only, and no
// truth on data.
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NueSandbox/NueSandObj.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"

namespace sandtest {

struct Hit {
  unsigned short plane, cell;
  float pe;
};
std::vector<std::vector<Hit>> gSlices;

/// "slices": one slice per entry of gSlices; "tracks": an empty track collection with its
/// associations (the sandbox's cosmic and two-view inputs).
class PlantSandSlices : public art::EDProducer {
public:
  explicit PlantSandSlices(const fhicl::ParameterSet& p) : art::EDProducer(p), fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    else {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
  }
  void produce(art::Event& evt) override
  {
    static numutest::HitStore store;
    if (fWhat != "slices") {
      evt.put(std::make_unique<std::vector<rb::Track>>());
      evt.put(std::make_unique<art::Assns<rb::Track, rb::Cluster>>());
      return;
    }
    auto out = std::make_unique<std::vector<rb::Cluster>>();
    for (const std::vector<Hit>& s : gSlices) {
      art::PtrVector<rb::CellHit> hits;
      for (const Hit& h : s) hits.push_back(store.Add(h.plane, h.cell, h.pe));
      out->emplace_back(hits);
    }
    evt.put(std::move(out));
  }

private:
  std::string fWhat;
};

}  // namespace sandtest

DEFINE_ART_MODULE(sandtest::PlantSandSlices)

namespace {

struct Result {
  std::vector<nuesand::NueSandObj> records;  // one per slice, in slice order
  std::vector<int> tracks;                   // regression tracks of each slice
  bool plane300IsX = false;
};

Result RunSandbox(const std::vector<std::vector<sandtest::Hit>>& slices)
{
  sandtest::gSlices = slices;
  art::test::TestJob job("#include \"NueSandbox/nuesandbox.fcl\"\n" + numutest::Services(numutest::kFar) + R"(
services.RunHistoryService: {}
services.CMap: {}
services.BadChanList: {}
services.BackTracker: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {
  producers: { slicer: { module_type: PlantSandSlices What: "slices" } tracks: { module_type: PlantSandSlices What: "tracks" }
               sand: @local::standard_nuesandbox }
  p: [ slicer, tracks, sand ]
  trigger_paths: [p]
}
physics.producers.sand.CosmicLabel: "tracks"
physics.producers.sand.KalmanLabel: "tracks"
)");
  job.addEvent({1, 1, 1}).setRealData(true);
  Result r;
  job.onEvent([&](const art::Event& e) {
    r.plane300IsX = numutest::Geom().Plane(300)->View() == geo::kX;
    auto sl = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
    const art::FindManyP<nuesand::NueSandObj> rec(sl, e, "sand");
    const art::FindManyP<rb::Track> trk(sl, e, "sand");
    for (std::size_t i = 0; i < sl->size(); ++i) {
      EXPECT_EQ(rec.at(i).size(), 1u) << "slice " << i;
      if (!rec.at(i).empty()) r.records.push_back(*rec.at(i).front());
      r.tracks.push_back(int(trk.at(i).size()));
    }
  });
  job.run();
  return r;
}

// Far-detector planes alternate views: even and odd planes from 300 are the two views.
std::vector<sandtest::Hit> Planes(std::vector<unsigned short> planes, float pe = 150, unsigned short cell = 190)
{
  std::vector<sandtest::Hit> out;
  for (unsigned short p : planes) out.push_back({p, cell, pe});
  return out;
}

TEST(FillNueSandboxJob, RegressionTrackNeedsTwoCalibratedHitsPerView)
{
  const Result r = RunSandbox({Planes({300, 301, 302, 304}), Planes({300, 301, 302, 303, 304})});
  ASSERT_EQ(r.records.size(), 2u);
  // One hit in a view: no track, the average distance keeps its start value.
  EXPECT_EQ(r.tracks[0], 0);
  EXPECT_EQ(r.records[0].fMincellAvg, 10000);
  EXPECT_EQ(r.tracks[1], 1);
  EXPECT_LT(r.records[1].fMincellAvg, 10000);
}

TEST(FillNueSandboxJob, HitPatternAndMipBoxes)
{
  auto join = [](std::vector<sandtest::Hit> a, const std::vector<sandtest::Hit>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<sandtest::Hit> hits;
    int row;
    float mips;
  };
  const std::vector<Case> cases = {
    {"cells 3, 4, 5 in one plane", join({{300, 3, 150}, {300, 4, 150}, {300, 5, 150}}, Planes({301})), 3, 4},
    {"cells 3, 4, 6", join({{300, 3, 150}, {300, 4, 150}, {300, 6, 150}}, Planes({301})), 2, 4},
    {"lone cells", Planes({300, 301, 302}), 0, 3},
    // The MIP window is open at both ends ("MIPlow" 100, "MIPhigh" 245).
    {"MIP band ends", {{300, 10, 100}, {301, 10, 100.5}, {302, 10, 244.5}, {303, 10, 245}}, 0, 2},
  };
  for (const Case& c : cases) {
    const Result r = RunSandbox({c.hits});
    ASSERT_EQ(r.records.size(), 1u) << c.what;
    EXPECT_EQ(r.records[0].fMaxRowOfCells, c.row) << c.what;
    EXPECT_EQ(r.records[0].fNMIPHits, c.mips) << c.what;
  }
}

TEST(FillNueSandboxJob, MipBoxesAndNoTruthOnData)
{
  // No MIP hit: the boxes keep +-1000; MIP hits in one view only: the other view's coordinate
  // has no extent and reads +-largest double.
  std::vector<sandtest::Hit> oneView = Planes({300, 302}, 150);
  for (const sandtest::Hit& h : Planes({301, 303}, 50)) oneView.push_back(h);
  const Result r = RunSandbox({Planes({300, 301, 302}, 50), oneView});
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].fMIPMin, TVector3(1000, 1000, 1000));
  EXPECT_EQ(r.records[0].fMIPMax, TVector3(-1000, -1000, -1000));

  const nuesand::NueSandObj& v = r.records[1];
  EXPECT_EQ(v.fNMIPHits, 2);
  const bool xView = r.plane300IsX;
  const double minOther = xView ? v.fMIPMin.Y() : v.fMIPMin.X(), maxOther = xView ? v.fMIPMax.Y() : v.fMIPMax.X();
  EXPECT_EQ(minOther, DBL_MAX);
  EXPECT_EQ(maxOther, -DBL_MAX);
  EXPECT_LT(v.fMIPMin.Z(), v.fMIPMax.Z());

  // A data event has no truth: the pion and photon fields stay 0.
  for (const nuesand::NueSandObj& rec : r.records) {
    EXPECT_EQ(rec.fNPi0 + rec.fNPiPlus + rec.fNPiMinus, 0);
    EXPECT_EQ(rec.fPi0Energy, 0);
    EXPECT_EQ(rec.fPhot0E + rec.fPhot1E, 0);
  }
}

}  // namespace
