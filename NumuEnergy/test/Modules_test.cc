// The chain's producers in one-event jobs on planted slices, tracks, cosmic tracks and
// muon-identification records: the module cases of the cosmic rejection, the energy producer and
// the muon identification, the messages for other detectors and missing inputs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CosRej/CosRejObj.h"
#include "NumuEnergy/NumuE.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Energy.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"

namespace numutest {

/// What the planting producers put: slices, tracks and cosmic tracks (each with its slice
/// index), muon-identification values per track (planted under "remid" when `pid`).
struct Scenario {
  std::vector<rb::Cluster> slices;
  // The int is an index into slices. PlantChain turns it into a Ptr without a range check, so the
  // slice has to be planted too.
  std::vector<std::pair<rb::Track, int>> tracks, cosmic;
  // One value per entry of tracks, in the same order. PlantChain reads it with at(), so a list
  // that is too short throws inside the job.
  std::vector<double> pidValues;
};
// Global because the job creates the planters from configuration text, which leaves the tests no
// way to hand them an object. The slice planter fills it through gBuild and the later planters
// read it, so the slicer has to run first.
Scenario gScenario;
/// Builds gScenario inside the job (the hits need the job's geometry); run by the slice planter.
std::function<void()> gBuild;

// One module class for the four kinds of input; the What parameter selects the products. The
// constructor has to declare the same product types that produce() puts for that choice, so the
// two chains of conditions must be changed together.
class PlantChain : public art::EDProducer {
public:
  explicit PlantChain(const fhicl::ParameterSet& p) : fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    else if (fWhat == "pid") {
      produces<std::vector<remid::ReMId>>();
      produces<art::Assns<remid::ReMId, rb::Track>>();
    }
    else if (fWhat == "cosrej") {
      produces<std::vector<cosrej::CosRejObj>>();
      produces<art::Assns<cosrej::CosRejObj, rb::Cluster>>();
    }
    else {
      // Reached by each What not named above, in practice "tracks" and "cosmic", which differ only
      // in the list that produce() copies.
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
  }
  void produce(art::Event& evt) override
  {
    if (fWhat == "slices") {
      // Rebuilds the scenario before anything is put. A test that leaves gBuild alone between two
      // jobs therefore gets the same scenario built anew with the second job's geometry.
      if (gBuild) gBuild();
      evt.put(std::make_unique<std::vector<rb::Cluster>>(gScenario.slices));
      return;
    }
    // Puts empty products. The label then exists in the event while no slice has a record, a
    // different case from a missing label, which ends the energy producer's job.
    if (fWhat == "cosrej") {
      evt.put(std::make_unique<std::vector<cosrej::CosRejObj>>());
      evt.put(std::make_unique<art::Assns<cosrej::CosRejObj, rb::Cluster>>());
      return;
    }
    if (fWhat == "pid") {
      // The tracks are read back from the event and not from gScenario, so that the associations
      // point at the stored product. The planter of the tracks must therefore run under the label
      // viewmerger.
      auto tracks = evt.getValidHandle<std::vector<rb::Track>>("viewmerger");
      auto recs = std::make_unique<std::vector<remid::ReMId>>();
      auto assns = std::make_unique<art::Assns<remid::ReMId, rb::Track>>();
      for (std::size_t i = 0; i < tracks->size(); ++i) {
        recs->emplace_back();
        recs->back().SetVal(gScenario.pidValues.at(i));
        // CreateAssn is given the whole vector and no index, so the link is made straight after
        // each append, while the new record is the last one.
        util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Track>(tracks, i), *assns);
      }
      evt.put(std::move(recs));
      evt.put(std::move(assns));
      return;
    }
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    auto out = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    // The conditional picks one of two global lists by reference. The output keeps the list's
    // order, on which the pairing with pidValues relies.
    for (const auto& [t, s] : fWhat == "cosmic" ? gScenario.cosmic : gScenario.tracks) {
      out->push_back(t);
      util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
    }
    evt.put(std::move(out));
    evt.put(std::move(assns));
  }

private:
  std::string fWhat;
};

}  // namespace numutest

DEFINE_ART_MODULE(numutest::PlantChain)

namespace {

using namespace numutest;

// Builds the part of the configuration that follows the services. The slicer and viewmerger always
// head the path; cosmictrack is declared but runs only if the caller's path names it. The path
// argument must not be empty, since a comma precedes it. The raw strings are closed and reopened
// around ONYX_WEIGHTS_DIR so that the macro is expanded and joined as a literal.
std::string Physics(const std::string& producers, const std::string& path)
{
  return R"(
services.BadChanList: {}
services.RunHistoryService: {}
services.BackTracker: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
cleanup: { MipRangeLow: 0.0015 MipRangeHigh: 0.0025 MipValue: 0.002 VertexRegionDeDxCutOff: 0.003 }
numuealg: { PIDModuleLabel: "remid" PIDMethod: true TMVApath: ")" ONYX_WEIGHTS_DIR R"(" }
physics: {
  producers: {
    slicer: { module_type: PlantChain What: "slices" }
    viewmerger: { module_type: PlantChain What: "tracks" }
    cosmictrack: { module_type: PlantChain What: "cosmic" }
    )" + producers + R"(
  }
  p: [ slicer, viewmerger, )" + path + R"( ]
  trigger_paths: [p]
}
)";
}

// One test replaces the text "UseLongestTrack: false" by searching for it, so its spelling and
// spacing have to stay as they are.
const char* kCosRej = R"(cosrej: { module_type: CosRej SlicerLabel: "slicer" TrackLabel: "viewmerger" PIDLabel: "remid"
                                   tmvapath: ")" ONYX_WEIGHTS_DIR R"(" UseLongestTrack: false })";
// Stands in for the real identification module under the same label, so tests can dictate the
// value of each track.
const char* kRemid = R"(remid: { module_type: PlantChain What: "pid" })";
// The two @local tables are defined in Physics, so this fragment works only inside that text.
const char* kNumuE = R"(numue: { module_type: NumuEnergy NumuEAlgPSet: @local::numuealg TrackCleanUpAlgPSet: @local::cleanup
                                 SlicerModuleLabel: "slicer" TrackModuleLabel: "viewmerger" })";

/// Runs the job on `gdml` and hands the event to `check`.
void RunJob(const std::string& gdml, const std::string& producers, const std::string& path,
         const std::function<void(const art::Event&)>& check)
{
  art::test::TestJob job(Services(gdml) + Physics(producers, path));
  job.addEvent({1, 1, 1});
  // Guards against a job that never reaches the event: the checks inside the callback would then
  // be skipped and the test would pass without having tested anything.
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    check(e);
    ran = true;
  });
  job.run();
  EXPECT_TRUE(ran);
}

/// A straight three-dimensional track with its hits, and a slice holding them.
rb::Track Track3D(HitStore& store, TVector3 a, TVector3 b, int extra = 2) { return StraightTrack(store, a, b, 1.2f, extra); }
// A track in the x view alone, from z = 100 to z = 300 and without hits. It serves as the case
// that must not count as three-dimensional.
rb::Track Track2D()
{
  rb::Track t(art::PtrVector<rb::CellHit>(), geo::kX, 0, 100, 0, 1);
  t.AppendTrajectoryPoint(0, 300);
  return t;
}

// Returns one record per slice, in slice order. A slice without an associated record gets a
// default CosRejObj, so a field at -5 can mean either an unset field or no record. nSlices must
// not exceed the number of planted slices.
std::vector<cosrej::CosRejObj> CosRejRecords(const art::Event& e, std::size_t nSlices)
{
  auto slices = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
  std::vector<art::Ptr<rb::Cluster>> sp;
  for (std::size_t i = 0; i < nSlices; ++i) sp.emplace_back(slices, i);
  // Looks the records up through the associations and not by position, so the test also covers the
  // links between record and slice.
  const art::FindManyP<cosrej::CosRejObj> fm(sp, e, "cosrej");
  std::vector<cosrej::CosRejObj> out;
  for (std::size_t i = 0; i < nSlices; ++i) out.push_back(fm.at(i).empty() ? cosrej::CosRejObj() : *fm.at(i).at(0));
  return out;
}

// Plants four slices, one per case: a single cosmic track, two cosmic tracks, hits whose only
// track is two-view, and a short and a long three-dimensional track. The tests refer to them by
// index, so new slices belong at the end.
void PlantCosRejScenario(HitStore& store)
{
  gScenario = {};
  const rb::Track c0 = Track3D(store, TVector3(100, 700, 1000), TVector3(120, -700, 1100));
  const rb::Track c1 = Track3D(store, TVector3(-100, 700, 3000), TVector3(-120, -700, 3100));
  const rb::Track c2 = Track3D(store, TVector3(-200, 700, 3000), TVector3(-220, -700, 3100));
  const rb::Track other = Track3D(store, TVector3(300, 0, 4000), TVector3(300, 0, 4500));
  const rb::Track shortT = Track3D(store, TVector3(0, 300, 500), TVector3(0, 300, 1200));
  const rb::Track longT = Track3D(store, TVector3(0, 0, 500), TVector3(0, 0, 2500));
  gScenario.slices.emplace_back(c0.AllCells());
  gScenario.slices.emplace_back(c1.AllCells());
  // The second track's hits go into the same slice, which makes slice 1 hold both cosmic tracks.
  gScenario.slices.back().Add(c2.AllCells());
  gScenario.slices.emplace_back(other.AllCells());
  gScenario.slices.emplace_back(shortT.AllCells());
  gScenario.slices.back().Add(longT.AllCells());
  gScenario.cosmic = {{c0, 0}, {c1, 1}, {c2, 1}};
  gScenario.tracks = {{Track2D(), 2}, {shortT, 3}, {longT, 3}};
  // In the order of tracks: 0.9 for the two-view track, 1.5 for the short one (700 cm) and 0.7 for
  // the long one (2000 cm). The best value of slice 3 thus belongs to its shorter track.
  gScenario.pidValues = {0.9, 1.5, 0.7};
}

TEST(CosRejModule, CosmicTrackCountsTrackChoiceAndDefaults)
{
  static HitStore store;  // hits outlive the job
  // The lambda needs no capture because store has static storage; a local store would have to be
  // captured and would leave gBuild with a dangling reference after the test.
  gBuild = [] { PlantCosRejScenario(store); };
  RunJob(kFar, std::string(kRemid) + "\n" + kCosRej, "cosmictrack, remid, cosrej", [](const art::Event& e) {
    const auto recs = CosRejRecords(e, 4);
    // Slice 0: one cosmic track, its variables set. Slice 1: two cosmic tracks, none set.
    EXPECT_NE(recs[0].AngleCos(), -5);
    EXPECT_NE(recs[0].CosHitRatio(), -5);
    // An angle cosine lies between -1 and 1, so -5 can't be mistaken for a computed value.
    EXPECT_EQ(recs[1].AngleCos(), -5);
    EXPECT_EQ(recs[1].CosFwdDist(), -5);
    // Slice 2: only a two-view track: no Kalman-track variables and no classifier outputs.
    EXPECT_EQ(recs[2].NTracks3D(), -5);
    EXPECT_EQ(recs[2].AngleKal(), -5);
    EXPECT_EQ(recs[2].ConCosPID(), -5);
    // Slice 3: best value 1.5 (above 1): the longest qualifying track is chosen; scored.
    EXPECT_EQ(recs[3].NTracks3D(), 2);
    EXPECT_FLOAT_EQ(recs[3].RPID(), 1.5f);
    const TVector3 longDir = (TVector3(0, 0, 2500) - TVector3(0, 0, 500)).Unit();
    EXPECT_FLOAT_EQ(recs[3].AngleKal(), static_cast<float>(longDir.Dot(Geom().TarnBeamDirection())));
    EXPECT_NE(recs[3].ConCosPID(), -5);
    EXPECT_NE(recs[3].UnconCosPID(), -5);
    EXPECT_EQ(recs[3].NHadTracks(), 0);
  });
}

// Runs four jobs in turn. Each gBuild stays in force until it is replaced, so the last job,
// without cosmic tracks, reuses the scenario of the third.
TEST(CosRejModule, UseLongestTrackNearDetectorAndMissingInputs)
{
  static HitStore store;
  gBuild = [] {
    gScenario = {};
    const rb::Track t3 = Track3D(store, TVector3(0, 0, 200), TVector3(10, 10, 800));
    gScenario.slices.emplace_back(t3.AllCells());
    gScenario.tracks = {{Track2D(), 0}, {t3, 0}};
    gScenario.cosmic = {{t3, 0}};
    // The value -1 goes to the two-view track and 0.2 to the three-dimensional one, following the
    // order of tracks.
    gScenario.pidValues = {-1, 0.2};
  };
  // "UseLongestTrack": the first track is used although it is two-view, since a 3-D one exists.
  std::string longest = kCosRej;
  // 22 is the length of "UseLongestTrack: false". If the text in kCosRej changes, find returns
  // npos and replace throws, so the test can't run on with the wrong setting.
  longest.replace(longest.find("UseLongestTrack: false"), 22, "UseLongestTrack: true");
  RunJob(kFar, std::string(kRemid) + "\n" + longest, "cosmictrack, remid, cosrej", [](const art::Event& e) {
    const auto recs = CosRejRecords(e, 1);
    EXPECT_EQ(recs[0].NTracks3D(), 1);
    EXPECT_EQ(recs[0].NHadTracks(), 0);
    // The job does have identification records, yet the value stays at its default in this mode.
    EXPECT_EQ(recs[0].RPID(), -5);
    EXPECT_EQ(recs[0].PDGBest(), -5);
    // The direction (0, 0, 1) is that of the two-view track. The three-dimensional track points
    // along about (0.017, 0.017, 0.9997), so the comparison shows which of the two was used.
    EXPECT_FLOAT_EQ(recs[0].AngleKal(), static_cast<float>(TVector3(0, 0, 1).Dot(Geom().TarnBeamDirection())));
  });
  // Near detector: no classifiers, the scores keep their defaults.
  gBuild = [] {
    gScenario = {};
    const rb::Track nd = Track3D(store, TVector3(0, 0, 200), TVector3(10, 10, 800));
    gScenario.slices.emplace_back(nd.AllCells());
    gScenario.tracks = {{nd, 0}};
    gScenario.cosmic = {{nd, 0}};
    gScenario.pidValues = {0.9};
  };
  RunJob(kNear, std::string(kRemid) + "\n" + kCosRej, "cosmictrack, remid, cosrej", [](const art::Event& e) {
    const auto recs = CosRejRecords(e, 1);
    EXPECT_NE(recs[0].AngleKal(), -5);
    EXPECT_EQ(recs[0].ConCosPID(), -5);
    EXPECT_EQ(recs[0].UnconCosPID(), -5);
  });
  // No muon-identification records: the record keeps only the cosmic-track variables.
  gBuild = [] {
    gScenario = {};
    const rb::Track t = Track3D(store, TVector3(0, 0, 200), TVector3(10, 10, 800));
    gScenario.slices.emplace_back(t.AllCells());
    gScenario.tracks = {{t, 0}};
    gScenario.cosmic = {{t, 0}};
    gScenario.pidValues = {0.9};
  };
  // Neither the producers nor the path contain remid here, so the label is absent from the event,
  // not merely empty.
  RunJob(kFar, kCosRej, "cosmictrack, cosrej", [](const art::Event& e) {
    const auto recs = CosRejRecords(e, 1);
    EXPECT_NE(recs[0].AngleCos(), -5);
    EXPECT_EQ(recs[0].NTracks3D(), -5);
    EXPECT_EQ(recs[0].AngleKal(), -5);
  });
  // No cosmic tracks at all: the event gets no products.
  RunJob(kFar, std::string(kRemid) + "\n" + kCosRej, "remid, cosrej", [](const art::Event& e) {
    // getByLabel returns false only if no product was put under the label; an empty vector would
    // still be found.
    art::Handle<std::vector<cosrej::CosRejObj>> h;
    EXPECT_FALSE(e.getByLabel("cosrej", h));
  });
}

TEST(NumuEnergyModule, NoiseTwoViewMissingRecordsAndOtherDetectors)
{
  static HitStore store;
  // The only slice is noise: four empty products.
  gBuild = [] {
    gScenario = {};
    const rb::Track t = Track3D(store, TVector3(0, 0, 500), TVector3(0, 0, 1500));
    gScenario.slices.emplace_back(t.AllCells());
    gScenario.slices[0].SetNoise(true);
    gScenario.tracks = {{t, 0}};
    gScenario.pidValues = {0.9};
  };
  // Planted empty because the energy producer requires the cosrej label to exist, even when no
  // slice has a record.
  const std::string cosrejEmpty = R"(cosrej: { module_type: PlantChain What: "cosrej" })";
  const std::string prods = std::string(kRemid) + "\n" + cosrejEmpty + "\n" + kNumuE;
  RunJob(kFar, prods, "remid, cosrej, numue", [](const art::Event& e) {
    EXPECT_TRUE(e.getValidHandle<std::vector<numue::NumuE>>("numue")->empty());
    EXPECT_TRUE(e.getValidHandle<std::vector<rb::Energy>>("numue")->empty());
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    EXPECT_TRUE((e.getValidHandle<art::Assns<numue::NumuE, rb::Cluster>>("numue")->size() == 0));
    EXPECT_TRUE((e.getValidHandle<art::Assns<rb::Energy, rb::Track>>("numue")->size() == 0));
  });
  // Slice 0 two-view tracks only: no record, -1 per track. Slice 1: a record without a
  // cosmic-rejection record: UCCCE -1; FScatterE -1 always.
  gBuild = [] {
    gScenario = {};
    const rb::Track t = Track3D(store, TVector3(0, 0, 500), TVector3(0, 0, 1500));
    // Slice 0 has no hits at all; the two two-view tracks are attached to it by index alone.
    gScenario.slices.emplace_back();
    gScenario.slices.emplace_back(t.AllCells());
    gScenario.tracks = {{Track2D(), 0}, {Track2D(), 0}, {t, 1}};
    gScenario.pidValues = {0, 0, 0.9};
  };
  RunJob(kFar, prods, "remid, cosrej, numue", [](const art::Event& e) {
    auto recs = e.getValidHandle<std::vector<numue::NumuE>>("numue");
    auto energies = e.getValidHandle<std::vector<rb::Energy>>("numue");
    // Two slices but one record: the slice without a three-dimensional track is left out, so a
    // record's index is not its slice's index. The energies below do keep one entry per track.
    ASSERT_EQ(recs->size(), 1u);
    EXPECT_EQ((*recs)[0].UCCCE(), -1);
    EXPECT_EQ((*recs)[0].FScatterE(), -1);
    EXPECT_GT((*recs)[0].CalCCE(), 0);
    ASSERT_EQ(energies->size(), 3u);
    EXPECT_EQ((*energies)[0].E(), -1);
    EXPECT_EQ((*energies)[1].E(), -1);
    EXPECT_GT((*energies)[2].E(), 0);
    // Follows the associations from each track to its energy and compares with the entry at the
    // same index, which shows that both the order and the links are right.
    auto tracks = e.getValidHandle<std::vector<rb::Track>>("viewmerger");
    std::vector<art::Ptr<rb::Track>> tp;
    for (std::size_t i = 0; i < tracks->size(); ++i) tp.emplace_back(tracks, i);
    const art::FindOneP<rb::Energy> fe(tp, e, "numue");
    for (std::size_t i = 0; i < tp.size(); ++i) EXPECT_EQ(fe.at(i)->E(), (*energies)[i].E()) << "energy of track " << i;
  });
  // Near detector: no UCCCE.
  gBuild = [] {
    gScenario = {};
    const rb::Track nd = Track3D(store, TVector3(0, 0, 200), TVector3(10, 10, 800));
    gScenario.slices.emplace_back(nd.AllCells());
    gScenario.tracks = {{nd, 0}};
    gScenario.pidValues = {0.9};
  };
  RunJob(kNear, prods, "remid, cosrej, numue", [](const art::Event& e) {
    auto recs = e.getValidHandle<std::vector<numue::NumuE>>("numue");
    ASSERT_EQ(recs->size(), 1u);
    EXPECT_EQ((*recs)[0].UCCCE(), -1);
    // The near-detector branch is recognised by the active length, which differs from the default
    // of -1 there.
    EXPECT_NE((*recs)[0].NDTrkLenAct(), -1);
  });
}

TEST(RecoMuonModule, RecordsForEveryTrackAndOtherDetectors)
{
  static HitStore store;
  gBuild = [] {
    gScenario = {};
    // The last argument sets the number of points between the two ends. With 0 there is no
    // interior point and so no scatter; with 30 there are 30 interior points and 30 scatters, the
    // count expected below.
    const rb::Track two = Track3D(store, TVector3(0, 0, 500), TVector3(0, 0, 1500), 0);
    const rb::Track many = Track3D(store, TVector3(0, 0, 500), TVector3(0, 0, 1500), 30);
    gScenario.slices.emplace_back(two.AllCells());
    // Marking the slice as noise must not remove its track's record: this module writes one record
    // per track, whereas the energy producer skips noise slices.
    gScenario.slices[0].SetNoise(true);
    gScenario.slices.emplace_back(many.AllCells());
    gScenario.tracks = {{two, 0}, {many, 1}};
  };
  // Here the label remid belongs to the real RecoMuon module, not to a planter. The directory name
  // is appended directly to ONYX_WEIGHTS_DIR, so the macro's value has to end with a slash.
  const std::string remid = R"(remid: { module_type: RecoMuon LibraryPath: ")" ONYX_WEIGHTS_DIR R"(remid_bootstrap/"
      XMLPath: ")" ONYX_WEIGHTS_DIR R"(" SliceLabel: "slicer" TrackLabel: "viewmerger"
      TrackCleanUpAlgPSet: @local::cleanup NumuEAlgPSet: @local::numuealg })";
  RunJob(kFar, remid, "remid", [](const art::Event& e) {
    auto recs = e.getValidHandle<std::vector<remid::ReMId>>("remid");
    ASSERT_EQ(recs->size(), 2u) << "one per track, the noise slice's too";
    const remid::ReMId& r = (*recs)[0];
    EXPECT_EQ(r.Value(), -1) << "two points: no scatters, not computed";
    // The dE/dx likelihoods hold -100 when nothing was computed, while the scattering ones hold 0.
    EXPECT_EQ(r.MuonDedxLL(), -100);
    EXPECT_EQ(r.PionDedxLL(), -100);
    EXPECT_EQ(r.MuonScatLL(), 0);
    EXPECT_EQ(r.PionScatLL(), 0);
    EXPECT_EQ(r.NScatters(), 0u);
    const remid::ReMId& m = (*recs)[1];
    EXPECT_EQ(m.NScatters(), 30u);
    EXPECT_NE(m.Value(), -1);
    // An assertion and not an expectation, because NDedx() - 1 below would wrap around for an
    // unsigned count of 0.
    ASSERT_GT(m.NDedx(), 1u);
    EXPECT_FALSE(m.DedxUsed(m.NDedx() - 1)) << "the last plane is an end sample";
  });
  // Another detector: the message, no classifier, every value -1.
  testing::internal::CaptureStderr();
  RunJob("Geometry/gdml/rozi-2010.gdml", remid, "remid", [](const art::Event& e) {
    for (const auto& r : *e.getValidHandle<std::vector<remid::ReMId>>("remid")) EXPECT_EQ(r.Value(), -1);
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("This file isn't near or far detector, algorithm doesn't work on any other\n"), std::string::npos);
  // A missing histogram file ends the job at its beginning, naming the file.
  std::string bad = remid;
  // 16 is the length of "remid_bootstrap/". The rest of the configuration stays valid, so the
  // histogram directory is the only thing wrong.
  bad.replace(bad.find("remid_bootstrap/"), 16, "no_such_dir/");
  try {
    RunJob(kFar, bad, "remid", [](const art::Event&) {});
    // Reached only if the job ends normally, which would mean that the missing file went
    // unnoticed.
    ADD_FAILURE() << "no exception";
  }
  catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_dir/DedxVxSignal.root"), std::string::npos) << e.what();
  }
}

// The counterpart of the planted empty cosrej: no module puts that label, and the job must end
// with an exception instead of writing records with defaults.
TEST(NumuEnergyModule, MissingCosmicRejectionEndsTheJobNamingTheLabel)
{
  static HitStore store;
  gBuild = [] {
    gScenario = {};
    const rb::Track t = Track3D(store, TVector3(0, 0, 500), TVector3(0, 0, 1500));
    gScenario.slices.emplace_back(t.AllCells());
    gScenario.tracks = {{t, 0}};
    gScenario.pidValues = {0.9};
  };
  try {
    RunJob(kFar, std::string(kRemid) + "\n" + kNumuE, "remid, numue", [](const art::Event&) {});
    ADD_FAILURE() << "no exception";
  }
  catch (const std::exception& e) {
    // Checks just for the label, so the wording of the message may change as long as it still
    // names the missing input.
    EXPECT_NE(std::string(e.what()).find("cosrej"), std::string::npos) << e.what();
  }
}

TEST(NumuEnergyModule, OtherDetectorMessage)
{
  gBuild = [] {
    gScenario = {};
    // One slice without hits or tracks is enough, since the detector is rejected whatever the
    // slice holds.
    gScenario.slices.emplace_back();
  };
  testing::internal::CaptureStderr();
  RunJob("Geometry/gdml/rozi-2010.gdml", std::string(R"(cosrej: { module_type: PlantChain What: "cosrej" })") + "\n" + kNumuE,
      "cosrej, numue", [](const art::Event& e) {
        art::Handle<std::vector<numue::NumuE>> h;
        // In an unsupported detector no product is put at all, unlike the noise-only event in the
        // far detector, which gets empty ones.
        EXPECT_FALSE(e.getByLabel("numue", h));
      });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Nope - this file isn't near or far detector, algorithm doesn't work on any other\n"),
            std::string::npos);
}

}  // namespace
