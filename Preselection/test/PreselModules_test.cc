// The preselection and the cosmic veto in far-detector jobs on planted slices and tracks (flat
// calibrator: PECorr = PE): the cell-count edges, the MIP band's open ends, the fraction without
// calibrated hits, the longest-track length with and without an association, a slice another
// module already filtered, and the veto's record of a slice without a cosmic track.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Geometry/LiveGeometry.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "Preselection/Veto.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/PID.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"

namespace preseltest {

/// One planted slice: its cells (one hit per plane from plane 300 on, a fixed cell) with PE each,
/// and an optional straight track of the given length along z.
struct PlantedSlice {
  int cells;
  float pe = 150;
  double trackLength = 0;  // 0: no track
  bool filteredBefore = false;
  unsigned trackCells = 0;  // cells of the slice on its track (0: all)
  bool vertical = false;    // the track goes up (+y) instead of along z
  float fwdTo = 0;          // > 0: the track's end moved until its forward live distance is this
};
std::vector<PlantedSlice> gSlices;

class PlantSlices : public art::EDProducer {
public:
  explicit PlantSlices(const fhicl::ParameterSet& p) : art::EDProducer(p), fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    else {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
      // the slices an earlier selection rejected
      produces<rb::FilterList<rb::Cluster>>();
    }
  }
  void produce(art::Event& evt) override
  {
    static numutest::HitStore store;
    if (fWhat == "slices") {
      auto out = std::make_unique<std::vector<rb::Cluster>>();
      for (const PlantedSlice& s : gSlices) {
        art::PtrVector<rb::CellHit> hits;
        // Cells about the detector's centre so the energy-weighted mean is inside the fiducial box.
        for (int k = 0; k < s.cells; ++k) hits.push_back(store.Add(static_cast<unsigned short>(300 + k), 190, s.pe));
        out->emplace_back(hits);
      }
      evt.put(std::move(out));
      return;
    }
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel("slicer", slices);
    auto listed = std::make_unique<rb::FilterList<rb::Cluster>>();
    for (std::size_t i = 0; i < gSlices.size(); ++i)
      if (gSlices[i].filteredBefore) listed->Add(slices, static_cast<int>(i));
    evt.put(std::move(listed));
    auto out = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if (gSlices[i].trackLength <= 0) continue;
      const art::PtrVector<rb::CellHit> all = (*slices)[i].AllCells();
      art::PtrVector<rb::CellHit> cells;
      for (unsigned k = 0; k < all.size() && (gSlices[i].trackCells == 0 || k < gSlices[i].trackCells); ++k)
        cells.push_back(all[k]);
      const TVector3 dir = gSlices[i].vertical ? TVector3(0, 1, 0) : TVector3(0, 0, 1);
      rb::Track t(cells, TVector3(0, 0, 1000), dir);
      TVector3 end = TVector3(0, 0, 1000) + gSlices[i].trackLength * dir;
      // A few steps along the track bring the projected distance (single precision in the
      // veto) to exactly the requested value.
      for (int step = 0; gSlices[i].fwdTo > 0 && step < 8; ++step) {
        const double d = art::ServiceHandle<geo::LiveGeometry>()->ProjectedLiveDistanceToEdge(end, dir);
        if (static_cast<float>(d) == gSlices[i].fwdTo) break;
        end += (d - gSlices[i].fwdTo) * dir;
      }
      t.AppendTrajectoryPoint(end);
      out->push_back(t);
      util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, i), *assns);
    }
    evt.put(std::move(out));
    evt.put(std::move(assns));
  }

private:
  std::string fWhat;
};

}  // namespace preseltest

DEFINE_ART_MODULE(preseltest::PlantSlices)

namespace {

struct Outcome {
  std::vector<double> values;  // the PID value of each slice (-1: no record)
  std::vector<int> listed;     // 1 when the preselection's filter list names the slice
};

/// Runs the planted slices through NuePresel with the far table's cuts as given (the rest off).
Outcome RunPresel(const std::vector<preseltest::PlantedSlice>& slices, const std::string& cuts)
{
  preseltest::gSlices = slices;
  art::test::TestJob job("#include \"Preselection/preselection.fcl\"\n" + numutest::Services(numutest::kFar) + R"(
physics: {
  producers: { slicer: { module_type: PlantSlices What: "slices" } tracks: { module_type: PlantSlices What: "tracks" }
               presel: @local::standard_nuepresel }
  p: [ slicer, tracks, presel ]
  trigger_paths: [p]
}
physics.producers.presel.RecoType: "tracks"
physics.producers.presel.fd: { DoLengthCut: false DoEnergyCut: false DoPercMipCut: false DoNCellCut: false
                               DoCPlanesCut: false DoPlanesCut: false NCellLow: 0 NCellHigh: 0 LengthLow: 0
                               LengthHigh: 0 PercMipLow: 0 PercMipHigh: 0 PlanesMax: 0 CPlanesLow: 0 CPlanesHigh: 0
                               RecoELow: 0 RecoEHigh: 0 InFidCut: false )" + cuts + " }\n");
  job.addEvent({1, 1, 1});
  Outcome r;
  job.onEvent([&](const art::Event& e) {
    auto sl = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
    const art::FindManyP<rb::PID> pid(sl, e, "presel");
    auto list = e.getValidHandle<rb::FilterList<rb::Cluster>>("presel");
    for (std::size_t i = 0; i < sl->size(); ++i) {
      r.values.push_back(pid.at(i).empty() ? -1 : pid.at(i).front()->Value());
      int named = 0;
      for (const auto& f : list->fFiltered) named |= f.key() == i;
      r.listed.push_back(named);
    }
  });
  job.run();
  return r;
}

TEST(NuePreselJob, CutEdges)
{
  using S = preseltest::PlantedSlice;
  struct Case {
    const char* what;
    std::vector<S> slices;
    std::string cuts;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
    // Windows are open below and closed above.
    {"cells at the low and high edges", {{35}, {36}, {300}, {301}}, "DoNCellCut: true NCellLow: 35 NCellHigh: 300",
     {0, 1, 1, 0}},
    // 100 < PECorr < 245 is a MIP hit: both ends are not.
    {"MIP band ends", {{40, 100}, {40, 100.5}, {40, 244.5}, {40, 245}},
     "DoPercMipCut: true PercMipLow: 0.5 PercMipHigh: 1", {0, 1, 1, 0}},
    // No calibrated hit (zero PE) gives the fraction -1; calibrated hits without a MIP give 0.
    {"no calibrated hit", {{40, 0}, {40, 100}}, "DoPercMipCut: true PercMipLow: -2 PercMipHigh: -0.5", {1, 0}},
    // Without an associated track the longest object is 0 cm.
    {"length with and without a track", {{40, 150, 100}, {40, 150, 0}, {40, 150, 600}},
     "DoLengthCut: true LengthLow: 50 LengthHigh: 500", {1, 0, 0}},
    {"no track, window from below 0", {{40, 150, 0}}, "DoLengthCut: true LengthLow: -1 LengthHigh: 500", {1}},
  };
  for (const Case& c : cases) {
    const Outcome r = RunPresel(c.slices, c.cuts);
    EXPECT_EQ(r.values, c.values) << c.what;
    // The filter list names exactly the rejected slices.
    std::vector<int> rejected;
    for (double v : c.values) rejected.push_back(v == 0);
    EXPECT_EQ(r.listed, rejected) << c.what;
  }
}

TEST(NuePreselJob, SliceFilteredBeforeGetsNoRecord)
{
  preseltest::PlantedSlice before{40};
  before.filteredBefore = true;
  const Outcome r = RunPresel({{40}, before}, "DoNCellCut: true NCellLow: 35 NCellHigh: 300");
  EXPECT_EQ(r.values, (std::vector<double>{1, -1}));
  EXPECT_EQ(r.listed, (std::vector<int>{0, 0}));
}

TEST(CosmicVetoJob, SliceWithoutCosmicTrackKeepsDefaults)
{
  preseltest::gSlices = {{40}};
  art::test::TestJob job("#include \"Preselection/preselection.fcl\"\n" + numutest::Services(numutest::kFar) + R"(
services.RunHistoryService: {}
services.CMap: {}
services.BadChanList: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {
  producers: { slicer: { module_type: PlantSlices What: "slices" } tracks: { module_type: PlantSlices What: "tracks" }
               veto: @local::standard_cosmicveto }
  p: [ slicer, tracks, veto ]
  trigger_paths: [p]
}
physics.producers.veto.TrackType: "tracks"
)");
  job.addEvent({1, 1, 1});
  bool seen = false;
  job.onEvent([&](const art::Event& e) {
    auto sl = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
    const art::FindManyP<presel::Veto> veto(sl, e, "veto");
    ASSERT_EQ(veto.at(0).size(), 1u);
    const presel::Veto& v = *veto.at(0).front();
    // Without a track only the cell count and the verdict are set; the rest keep -5 and true.
    EXPECT_EQ(v.NCell(), 40u);
    EXPECT_TRUE(v.Keep());
    EXPECT_EQ(v.FwdDist(), -5);
    EXPECT_TRUE(v.PassThru());
    seen = true;
  });
  job.run();
  EXPECT_TRUE(seen);
}

/// The veto's records of the planted slices (each with a track along z from z = 1000 cm) under
/// the far table with `overrides` of its keys.
std::vector<presel::Veto> RunVeto(const std::vector<preseltest::PlantedSlice>& slices, const std::string& overrides)
{
  preseltest::gSlices = slices;
  art::test::TestJob job("#include \"Preselection/preselection.fcl\"\n" + numutest::Services(numutest::kFar) + R"(
services.RunHistoryService: {}
services.CMap: {}
services.BadChanList: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {
  producers: { slicer: { module_type: PlantSlices What: "slices" } tracks: { module_type: PlantSlices What: "tracks" }
               veto: @local::standard_cosmicveto }
  p: [ slicer, tracks, veto ]
  trigger_paths: [p]
}
physics.producers.veto.TrackType: "tracks"
physics.producers.veto.fd.DoNCellHighCut: false
)" + overrides);
  job.addEvent({1, 1, 1});
  std::vector<presel::Veto> out;
  job.onEvent([&](const art::Event& e) {
    auto sl = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
    const art::FindManyP<presel::Veto> veto(sl, e, "veto");
    for (std::size_t i = 0; i < sl->size(); ++i) {
      EXPECT_EQ(veto.at(i).size(), 1u) << "slice " << i;
      if (!veto.at(i).empty()) out.push_back(*veto.at(i).front());
    }
  });
  job.run();
  return out;
}

TEST(CosmicVetoJob, TrackFractionEdges)
{
  using S = preseltest::PlantedSlice;
  auto slice = [](int cells, unsigned onTrack) {
    S s{cells, 150, 1000};
    s.trackCells = onTrack;
    return s;
  };
  // Containment: with both projected distances inside the cuts the track is not through-going;
  // only a track holding more than 80 % of the slice's cells rejects it.
  const std::vector<presel::Veto> contained =
    RunVeto({slice(100, 80), slice(100, 81)}, "physics.producers.veto.fd.FwdCut: 100000\n"
                                               "physics.producers.veto.fd.BakCut: 100000\n"
                                               "physics.producers.veto.fd.DoTrackAngleCut: false\n");
  ASSERT_EQ(contained.size(), 2u);
  EXPECT_DOUBLE_EQ(contained[0].Ratio(), 0.8);
  EXPECT_FALSE(contained[0].PassThruOld());
  EXPECT_TRUE(contained[0].PassThru());
  EXPECT_TRUE(contained[0].Keep());
  EXPECT_FALSE(contained[1].PassThru());
  EXPECT_FALSE(contained[1].Keep());

  // The first-analysis angle cut is only evaluated above a fraction of 0.88: a vertical track
  // (far below its angle limit) holding 88 % of the cells passes it unevaluated, at 89 % it fails
  // it; a track along the beam passes it evaluated.
  auto up = [&](int cells, unsigned onTrack) {
    S s = slice(cells, onTrack);
    s.trackLength = 500;
    s.vertical = true;
    return s;
  };
  const std::vector<presel::Veto> angle = RunVeto({up(200, 176), up(200, 178), slice(200, 178)},
                                                  "physics.producers.veto.fd.UseBetterCut: false\n"
                                                  "physics.producers.veto.fd.DoContainment: false\n");
  ASSERT_EQ(angle.size(), 3u);
  EXPECT_DOUBLE_EQ(angle[0].Ratio(), 0.88);
  const std::vector<std::pair<bool, bool>> passKeep = {{angle[0].PassAngleFirstAnal(), angle[0].Keep()},
                                                       {angle[1].PassAngleFirstAnal(), angle[1].Keep()},
                                                       {angle[2].PassAngleFirstAnal(), angle[2].Keep()}};
  EXPECT_EQ(passKeep, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {true, true}}));
}

TEST(CosmicVetoJob, ForwardDistanceAtTheCutIsThroughGoing)
{
  preseltest::PlantedSlice s{100, 150, 1000};
  s.fwdTo = 100;
  for (unsigned cut : {100u, 101u}) {
    const std::vector<presel::Veto> v =
      RunVeto({s}, "physics.producers.veto.fd.FwdCut: " + std::to_string(cut) +
                     "\nphysics.producers.veto.fd.BakCut: 100000\nphysics.producers.veto.fd.DoTrackAngleCut: false\n");
    ASSERT_EQ(v.size(), 1u);
    ASSERT_EQ(v[0].FwdDist(), 100.0f);
    // Contained needs both distances strictly inside their cuts.
    EXPECT_EQ(v[0].PassThruOld(), cut == 100u) << "FwdCut " << cut;
    EXPECT_EQ(v[0].Keep(), cut == 100u) << "FwdCut " << cut;
  }
}

}  // namespace
