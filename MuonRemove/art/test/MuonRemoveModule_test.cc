// The muon removal in one-event jobs on planted digits, hits made from them, slices, tracks and
// identification records: the output order and counts, the identification cut, slices without
// tracks, the removed-muon particle, unknown methods and missing records.
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Calibrator/Calibrator.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "RawData/RawDigit.h"
#include "MuonRemove/art/MRCCParent.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "nusimdata/SimulationBase/MCParticle.h"

namespace mrtest {

/// A digit of (plane, cell, tdc) with ADC `adc`; a slice lists digit indices; a track lists
/// digit indices of one slice, its view and its identification value (none: no record).
struct TrackSpec {
  // Order matters here: the first and last entries set the start, direction and end of the planted
  // track, so list the digits along the track.
  std::vector<std::size_t> digits;
  // Index into Scenario::slices, used for the association between track and slice.
  int slice;
  // An empty value gives the track no identification record at all, which is not the same as a
  // record with a low value.
  std::optional<double> pid;
};
// Everything one job plants. Slices and tracks refer to digits by position, which works because
// the hit makers turn digit i into hit i.
struct Scenario {
  std::vector<rawdata::RawDigit> digits, electrons;
  std::vector<rawdata::RawDigit> mrDigits;  ///< the muon-removed event's digits (FindParent jobs)
  // These indices count in mrDigits, not in digits.
  std::vector<std::vector<std::size_t>> mrSlices;
  // Runs parallel to mrSlices; a missing entry makes the at() call in produce throw.
  std::vector<bool> mrNoise;
  std::vector<std::vector<std::size_t>> slices;
  std::vector<TrackSpec> tracks;
};
// The framework builds the modules from configuration text, so the tests hand over their data
// through this global. Fill it before the job runs, and reset it in each test, since it outlives
// them.
Scenario gScenario;

// Packs the plane into the upper 16 bits of the channel and the cell into the lower 16; Keys
// undoes this. Plane 5, cell 40 gives 5 x 65536 + 40 = 327720.
rawdata::RawDigit Digit(unsigned plane, unsigned cell, int32_t tdc, int16_t adc)
{
  rawdata::RawDigit d((plane << 16) | cell, 0, {adc}, tdc);
  d.SetMC();
  return d;
}

// One module class plays every upstream producer, with the What parameter choosing its product.
// The input labels are fixed in produce, so the configuration must use the same labels and the
// path must run calhit, slicer, viewmerger and remid in that order.
class PlantDigits : public art::EDProducer {
public:
  explicit PlantDigits(const fhicl::ParameterSet& p) : fWhat(p.get<std::string>("What"))
  {
    // Each declaration must match a put in the branch of produce with the same What, because art
    // refuses products that were not declared.
    if (fWhat == "daq" || fWhat == "electrons") produces<std::vector<rawdata::RawDigit>>();
    if (fWhat == "mrcc") produces<std::vector<simb::MCParticle>>();
    if (fWhat == "mrcalhit") produces<std::vector<rb::CellHit>>();
    if (fWhat == "mrslicer") produces<std::vector<rb::Cluster>>();
    if (fWhat == "calhit") produces<std::vector<rb::CellHit>>();
    if (fWhat == "slicer") produces<std::vector<rb::Cluster>>();
    if (fWhat == "tracks") {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
    if (fWhat == "pid") {
      produces<std::vector<remid::ReMId>>();
      produces<art::Assns<remid::ReMId, rb::Track>>();
    }
  }
  // Each branch puts its products and returns; what falls through to the end is the identification
  // case.
  void produce(art::Event& evt) override
  {
    if (fWhat == "daq" || fWhat == "electrons") {
      evt.put(std::make_unique<std::vector<rawdata::RawDigit>>(fWhat == "daq" ? gScenario.digits : gScenario.electrons));
      return;
    }
    if (fWhat == "mrcc") {
      // The list is empty but present, so a consumer that asks for this product finds a valid
      // collection.
      evt.put(std::make_unique<std::vector<simb::MCParticle>>());
      return;
    }
    if (fWhat == "mrcalhit") {
      const art::ServiceHandle<calib::Calibrator> cal;
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      // The address points into the global scenario, not to a temporary, so the digit is still
      // there while the hit is being made and afterwards.
      for (const auto& d : gScenario.mrDigits) hits->push_back(cal->MakeCellHit(&d));
      evt.put(std::move(hits));
      return;
    }
    if (fWhat == "mrslicer") {
      auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("mrcalhit");
      auto out = std::make_unique<std::vector<rb::Cluster>>();
      for (std::size_t s = 0; s < gScenario.mrSlices.size(); ++s) {
        art::PtrVector<rb::CellHit> v;
        // The hit pointers refer to the collection labelled mrcalhit, so these slices stay
        // separate from those of the full event.
        for (const std::size_t i : gScenario.mrSlices[s]) v.push_back(art::Ptr<rb::CellHit>(hits, i));
        out->emplace_back(v);
        out->back().SetNoise(gScenario.mrNoise.at(s));
      }
      evt.put(std::move(out));
      return;
    }
    if (fWhat == "calhit") {
      const art::ServiceHandle<calib::Calibrator> cal;
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      for (const auto& d : gScenario.digits) hits->push_back(cal->MakeCellHit(&d));
      evt.put(std::move(hits));
      return;
    }
    // The slicer, track and identification cases all pass through here, so calhit must have run
    // before each of them, even though the identification case makes no use of the hits.
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    // Turns digit indices into hit pointers and keeps the listed order, on which the track ends
    // depend.
    auto hitPtrs = [&](const std::vector<std::size_t>& idx) {
      art::PtrVector<rb::CellHit> v;
      for (const std::size_t i : idx) v.push_back(art::Ptr<rb::CellHit>(hits, i));
      return v;
    };
    if (fWhat == "slicer") {
      auto out = std::make_unique<std::vector<rb::Cluster>>();
      for (const auto& s : gScenario.slices) out->emplace_back(hitPtrs(s));
      evt.put(std::move(out));
      return;
    }
    if (fWhat == "tracks") {
      auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
      auto out = std::make_unique<std::vector<rb::Track>>();
      auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
      for (const TrackSpec& t : gScenario.tracks) {
        const art::PtrVector<rb::CellHit> h = hitPtrs(t.digits);
        // The track runs from the cell centre of its first hit to that of its last, so a track
        // needs hits in two different cells to have a direction.
        const TVector3 a = numutest::Center(h.front()->Plane(), h.front()->Cell());
        const TVector3 b = numutest::Center(h.back()->Plane(), h.back()->Cell());
        rb::Track trk(h, a, (b - a).Unit());
        // The constructor receives just a start and a direction; this second point gives the track
        // its end, which the tests compare with the end of the removed muon.
        trk.AppendTrajectoryPoint(b);
        out->push_back(trk);
        // The call carries no index for the track, so it has to follow the push_back of the track
        // it links.
        util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(t.slice)), *assns);
      }
      evt.put(std::move(out));
      evt.put(std::move(assns));
      return;
    }
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>("viewmerger");
    auto recs = std::make_unique<std::vector<remid::ReMId>>();
    auto assns = std::make_unique<art::Assns<remid::ReMId, rb::Track>>();
    for (std::size_t i = 0; i < gScenario.tracks.size(); ++i) {
      // Skipped tracks make the record list shorter than the track list, so a record's position
      // says nothing about its track. With values {none, 0.9} the single record 0 belongs to track
      // 1, and the association is what tells.
      if (!gScenario.tracks[i].pid) continue;
      recs->emplace_back();
      recs->back().SetVal(*gScenario.tracks[i].pid);
      util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Track>(tracks, i), *assns);
    }
    evt.put(std::move(recs));
    evt.put(std::move(assns));
  }

private:
  std::string fWhat;
};

}  // namespace mrtest

DEFINE_ART_MODULE(mrtest::PlantDigits)

namespace {

using namespace numutest;
using mrtest::gScenario;

// Builds the job text for the removal tests. The path decides which of the declared producers run,
// so leaving out remid yields an event without identification records. The threshold goes to the
// far detector, which kFar selects; the other two stay at 20. The cut passes through
// std::to_string with six decimals, so 0.7 becomes 0.700000 and reads back as the same number,
// which the test exactly at the cut needs.
std::string Config(const std::string& method, double cut, const std::string& path, float threshold = 20)
{
  return Services(kFar) + R"(
services.CMap: {}
services.BadChanList: {}
services.RunHistoryService: {}
services.BackTracker: {}
physics: {
  producers: {
    daq: { module_type: PlantDigits What: "daq" }
    calhit: { module_type: PlantDigits What: "calhit" }
    slicer: { module_type: PlantDigits What: "slicer" }
    viewmerger: { module_type: PlantDigits What: "tracks" }
    remid: { module_type: PlantDigits What: "pid" }
    mr: { module_type: MuonRemove
          TrkCleanUpPSet: { MipRangeLow: 0.0015 MipRangeHigh: 0.0025 MipValue: 0.002 VertexRegionDeDxCutOff: 0.003 }
          NumuEAlgPSet: { PIDModuleLabel: "remid" PIDMethod: true TMVApath: ")" ONYX_WEIGHTS_DIR R"(" }
          MCTruthModuleLabel: "generator" ClusterModuleLabel: "slicer" TrackModuleLabel: "viewmerger"
          MuonID: ")" + method + R"(" NumuPIDLabel: "remid" TrackCleanUp: true
          ADCThreshold_Far: )" + std::to_string(threshold) + R"( ADCThreshold_ROZI: 20 ADCThreshold_Near: 20 NumuPIDCut: )" +
         std::to_string(cut) + R"( DCSDistance: 3 }
  }
  p: [ )" + path + R"( ]
  trigger_paths: [p]
}
)";
}

// Runs one event and applies the checks inside the callback, while the event and its products
// exist. A failing ASSERT in the check returns from that check alone, so the job still finishes.
void RunJob(const std::string& cfg, const std::function<void(const art::Event&)>& check)
{
  art::test::TestJob job(cfg);
  job.addEvent({1, 1, 1});
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    check(e);
    ran = true;
  });
  job.run();
  // Without this flag a job that never reached the callback would pass with no check done.
  EXPECT_TRUE(ran);
}

/// Slice 0: a straight muon-like track through x-view planes 2..20 (one digit each) and two
/// off-track digits; slice 1: digits and no track. The digits are planted out of order, with two
/// digits of one cell in input order 1, 0 of their TDC.
void Build(double pid)
{
  gScenario = {};
  // Returns the index of the new digit, the form in which slices and tracks refer to it.
  auto add = [](unsigned p, unsigned c, int32_t tdc, int16_t adc) {
    gScenario.digits.push_back(mrtest::Digit(p, c, tdc, adc));
    return gScenario.digits.size() - 1;
  };
  std::vector<std::size_t> track, s0, s1;
  // Ten digits, planted from plane 20 down to plane 2 to put the input out of plane order. The
  // unsigned counter ends at 0, which fails the condition before it could wrap.
  for (unsigned p = 20; p >= 2; p -= 2) track.push_back(add(p, 100, 500, 300));
  // Puts plane 2 first, so that the planted track starts there and runs towards plane 20.
  std::reverse(track.begin(), track.end());
  s0 = track;
  // TDC 700 is planted before 600 on purpose: a sort that also looked at the time would swap the
  // two and be noticed.
  s0.push_back(add(5, 40, 700, 200));
  s0.push_back(add(5, 40, 600, 200));
  s1.push_back(add(1, 300, 900, 150));
  s1.push_back(add(40, 10, 900, 150));
  gScenario.slices = {s0, s1};
  gScenario.tracks = {{track, 0, pid}};
}

// Reduces digits to plane, cell and TDC. The ADC is left out, so this compares identity and order,
// and the charge needs its own check.
std::vector<std::tuple<unsigned, unsigned, int32_t>> Keys(const std::vector<rawdata::RawDigit>& d)
{
  std::vector<std::tuple<unsigned, unsigned, int32_t>> k;
  for (const auto& x : d) k.emplace_back(x.Channel() >> 16, x.Channel() & 0xFFFF, x.TDC());
  return k;
}

// A path runs in the order written, and each module reads products of earlier ones, so mr comes
// last.
const char* kPath = "daq, calhit, slicer, viewmerger, remid, mr";

TEST(MuonRemoveModule, NothingSelectedKeepsEveryDigitInPlaneCellOrder)
{
  // An unknown method, a best value exactly at the cut, and no identification records.
  for (const auto& [method, pid, path] : std::vector<std::tuple<std::string, double, std::string>>{
         {"removeByNothing", 0.9, kPath}, {"removeByReMId", 0.7, kPath},
         {"removeByReMId", 0.9, "daq, calhit, slicer, viewmerger, mr"}}) {
    // In the first case 0.9 passes the cut, so the unknown method name is what prevents a removal.
    // In the third, 0.9 never reaches the event because its path has no remid.
    Build(pid);
    RunJob(Config(method, 0.7, path), [&](const art::Event& e) {
      const auto& out = *e.getValidHandle<std::vector<rawdata::RawDigit>>("mr");
      ASSERT_EQ(out.size(), gScenario.digits.size()) << method;
      auto want = Keys(gScenario.digits);
      // Compares plane and cell alone and must be stable: the two digits of plane 5, cell 40 have
      // to keep their input order, TDC 700 before 600.
      std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
        return std::make_pair(std::get<0>(a), std::get<1>(a)) < std::make_pair(std::get<0>(b), std::get<1>(b));
      });
      EXPECT_EQ(Keys(out), want) << method;
      // The key is unique in this scenario, since the two digits that share a cell differ in TDC,
      // so no entry overwrites another.
      std::map<std::tuple<unsigned, unsigned, int32_t>, int16_t> adc;
      for (const auto& d : gScenario.digits) adc[Keys({d})[0]] = d.ADC();
      for (const auto& d : out) EXPECT_EQ(d.ADC(), adc.at(Keys({d})[0])) << method;
      // The particle list has to exist even when nothing is removed; getValidHandle throws if the
      // product is absent.
      EXPECT_TRUE(e.getValidHandle<std::vector<simb::MCParticle>>("mr")->empty()) << method;
    });
  }
}

TEST(MuonRemoveModule, ChosenTrackIsRemovedAndDescribed)
{
  // The clean-up leaves these bright track hits a small muon share: with a threshold of 20 the
  // track's digits are reduced, with 299 what is left falls below it and they are dropped.
  Build(0.9);
  RunJob(Config("removeByReMId", 0.7, kPath, 20), [](const art::Event& e) {
    const auto& out = *e.getValidHandle<std::vector<rawdata::RawDigit>>("mr");
    ASSERT_EQ(out.size(), gScenario.digits.size());
    for (const auto& d : out) {
      // Cell 100 belongs to the track alone in this scenario; the other digits sit in cells 40,
      // 300 and 10.
      if ((d.Channel() & 0xFFFF) != 100) continue;
      EXPECT_LT(d.ADC(), 300) << "plane " << (d.Channel() >> 16);
      EXPECT_GT(d.ADC(), 250) << "plane " << (d.Channel() >> 16);
    }
  });
  RunJob(Config("removeByReMId", 0.7, kPath, 299), [](const art::Event& e) {
    const auto& out = *e.getValidHandle<std::vector<rawdata::RawDigit>>("mr");
    for (const auto& d : out) EXPECT_NE(d.Channel() & 0xFFFF, 100u) << "plane " << (d.Channel() >> 16);
    // Of 14 digits the 10 on the track go. The four left have ADC 200 or 150, below the threshold
    // of 299, so the threshold must act on reduced digits and not on untouched ones.
    EXPECT_EQ(out.size(), 4u);
    const auto& mus = *e.getValidHandle<std::vector<simb::MCParticle>>("mr");
    ASSERT_EQ(mus.size(), 1u);  // slice 1 has no track: no particle
    const simb::MCParticle& mu = mus[0];
    EXPECT_EQ(mu.TrackId(), -1000);
    // No truth is planted in this job, so the muon is described from the reconstructed track; 13
    // is the PDG code of the mu-.
    EXPECT_EQ(mu.PdgCode(), 13);
    EXPECT_EQ(mu.Mother(), -1000);
    EXPECT_EQ(mu.Process(), "primary");
    ASSERT_EQ(mu.NumberTrajectoryPoints(), 2u);
    const auto& track = (*e.getValidHandle<std::vector<rb::Track>>("viewmerger"))[0];
    EXPECT_DOUBLE_EQ(mu.Vz(), track.Start().Z());
    EXPECT_DOUBLE_EQ(mu.EndZ(), track.Stop().Z());
    // A one-view track (here every second plane) takes its stop time from its last hit.
    EXPECT_TRUE(track.NXCell() == 0 || track.NYCell() == 0);
    EXPECT_DOUBLE_EQ(mu.T(1), track.Cell(track.NCell() - 1)->TNS());
    EXPECT_GT(mu.E(), mu.Mass());
    // The end point stores exactly 0, not the rest energy, while the start energy lies above the
    // mass.
    EXPECT_EQ(mu.E(1), 0);
  });
  // The longest-track method takes the same track; the slice without tracks adds nothing.
  RunJob(Config("removeByLength", 0.7, "daq, calhit, slicer, viewmerger, mr", 299), [](const art::Event& e) {
    // This path has no remid, so selection by length must work without identification records. The
    // count is again 14 - 10 = 4.
    EXPECT_EQ(e.getValidHandle<std::vector<rawdata::RawDigit>>("mr")->size(), 4u);
    EXPECT_EQ(e.getValidHandle<std::vector<simb::MCParticle>>("mr")->size(), 1u);
  });
}

TEST(MuonRemoveModule, RefusedDataFormatVersionStopsTheEvent)
{
  // The track's digits are reduced (small muon share); as version 1 the convention refuses them.
  Build(0.9);
  // Must follow Build, which replaces all digits with new ones.
  for (auto& d : gScenario.digits) d.SetVersion(1);
  art::test::TestJob job(Config("removeByReMId", 0.7, kPath, 20));
  job.addEvent({1, 1, 1});
  // The job is run by hand because the exception is the expected result; RunJob would let it
  // escape. Reaching the line after run means nothing was thrown.
  try {
    job.run();
    ADD_FAILURE() << "the job ran through";
  }
  catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("NanoSlice Version 1 is not allowed"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("MuonRemove"), std::string::npos) << e.what();
  }
}

// Serves both the parent search and the digit merger: all their producers are declared here, and
// the path names those a test runs.
std::string SecondPassConfig(const std::string& path)
{
  return Services(kFar) + R"(
services.CMap: {}
physics: {
  producers: {
    daq: { module_type: PlantDigits What: "daq" }
    electrondaq: { module_type: PlantDigits What: "electrons" }
    calhit: { module_type: PlantDigits What: "calhit" }
    slicer: { module_type: PlantDigits What: "slicer" }
    mrcc: { module_type: PlantDigits What: "mrcc" }
    mrcalhit: { module_type: PlantDigits What: "mrcalhit" }
    mrslicer: { module_type: PlantDigits What: "mrslicer" }
    parent: { module_type: FindParent ClusterLabel: "slicer" HitLabel: "calhit" MrccLabel: "mrcc"
              MRClusterLabel: "mrslicer" MRHitLabel: "mrcalhit" }
    merged: { module_type: MergeDigits RawDigitModule: "daq" ElectronRawDigitModule: "electrondaq" }
  }
  p: [ )" + path + R"( ]
  trigger_paths: [p]
}
)";
}

TEST(FindParentModule, OneRecordPerNonNoiseSliceAssociatedWithIt)
{
  // Full event: slice 0 = muon digits (cell 100) and other digits (cell 40), slice 1 elsewhere.
  // Muon-removed event: the other digits survive with a changed ADC; its slice 1 holds them
  // exactly, slice 0 is noise, slice 2 lies between the full slices' spans.
  gScenario = {};
  auto add = [](unsigned p, unsigned c, int32_t tdc, int16_t adc) {
    gScenario.digits.push_back(mrtest::Digit(p, c, tdc, adc));
    return gScenario.digits.size() - 1;
  };
  std::vector<std::size_t> s0, s1;
  // Indices 0 to 9 are the muon digits, 10 to 13 the others of slice 0 in planes 10, 13, 16 and
  // 19, and 14 to 23 slice 1.
  for (unsigned p = 10; p < 20; ++p) s0.push_back(add(p, 100, 500, 300));
  for (unsigned p = 10; p < 20; p += 3) s0.push_back(add(p, 40, 600, 200));
  for (unsigned p = 200; p < 210; ++p) s1.push_back(add(p, 7, 900, 150));
  gScenario.slices = {s0, s1};
  // Plane, cell and TDC equal those of the full event while the ADC falls from 200 to 120, so a
  // match that used the charge would fail.
  for (unsigned p = 10; p < 20; p += 3) gScenario.mrDigits.push_back(mrtest::Digit(p, 40, 600, 120));
  gScenario.mrDigits.push_back(mrtest::Digit(100, 3, 5, 100));
  gScenario.mrDigits.push_back(mrtest::Digit(150, 3, 5, 100));
  // Slice 0 holds a hit that would match a parent, so its missing record can come from the noise
  // flag alone. Slice 2 spans planes 100 to 150, between the full slices at 10 to 19 and 200 to
  // 209.
  gScenario.mrSlices = {{0}, {0, 1, 2, 3}, {4, 5}};
  gScenario.mrNoise = {true, false, false};
  RunJob(SecondPassConfig("daq, calhit, slicer, mrcc, mrcalhit, mrslicer, parent"), [](const art::Event& e) {
    auto recs = e.getValidHandle<std::vector<murem::MRCCParent>>("parent");
    // Three slices give two records, so record 0 belongs to slice 1 and record 1 to slice 2.
    ASSERT_EQ(recs->size(), 2u);
    EXPECT_EQ((*recs)[0].ParentIndex(), 0);
    EXPECT_FLOAT_EQ((*recs)[0].ParentPur(), 1);
    // The efficiency counts the parent's surviving hits: 4 of 4, not 4 of the 14 in the full
    // slice.
    EXPECT_FLOAT_EQ((*recs)[0].ParentEff(), 1);
    // These three values together are what a slice without a parent gets.
    EXPECT_EQ((*recs)[1].ParentIndex(), -5);
    EXPECT_FLOAT_EQ((*recs)[1].ParentPur(), -1);
    EXPECT_FLOAT_EQ((*recs)[1].ParentEff(), -5);
    auto slices = e.getValidHandle<std::vector<rb::Cluster>>("mrslicer");
    // Takes in the noise slice too, so that position i in the lookup is slice i.
    std::vector<art::Ptr<rb::Cluster>> sp;
    for (std::size_t i = 0; i < slices->size(); ++i) sp.emplace_back(slices, i);
    const art::FindManyP<murem::MRCCParent> fm(sp, e, "parent");
    EXPECT_TRUE(fm.at(0).empty());
    ASSERT_EQ(fm.at(1).size(), 1u);
    EXPECT_EQ(fm.at(1)[0]->ParentIndex(), 0);
    ASSERT_EQ(fm.at(2).size(), 1u);
    EXPECT_EQ(fm.at(2)[0]->ParentIndex(), -5);
  });
}

TEST(MergeDigitsModule, TwoDigitCollections)
{
  gScenario = {};
  // Channels are plain numbers here, not packed planes and cells, as the merger test needs only
  // equal or different channels.
  gScenario.digits = {rawdata::RawDigit(1, 0, {200, 150, 100}, 0), rawdata::RawDigit(2, 0, {50, 40, 30}, 0)};
  // The first digit shares channel 1 but has TDC 7 against 0, so the merge has to go by channel
  // and not by time.
  gScenario.electrons = {rawdata::RawDigit(1, 0, {100}, 7), rawdata::RawDigit(9, 0, {60}, 7)};
  RunJob(SecondPassConfig("daq, electrondaq, merged"), [](const art::Event& e) {
    const auto& out = *e.getValidHandle<std::vector<rawdata::RawDigit>>("merged");
    ASSERT_EQ(out.size(), 3u);
    // Sample 0 becomes 200 + 100 = 300, a factor of 1.5, which also scales the later samples: 150
    // to 225 and 100 to 150.
    EXPECT_EQ(out[0].ADC(0), 300);
    EXPECT_EQ(out[0].ADC(1), 225);
    EXPECT_EQ(out[0].ADC(2), 150);
    EXPECT_EQ(out[1].ADC(0), 50);
    // An electron digit with no partner is appended after the main digits and keeps its own time.
    EXPECT_EQ(out[2].Channel(), 9u);
    EXPECT_EQ(out[2].TDC(), 7);
  });
}

}  // namespace
