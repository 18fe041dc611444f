// The quasi-elastic identification on planted slices: which slices get a record, the topologies
// that are scored, the muon candidate, the range test of the energy estimates and the inputs.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NumuEnergy/test/NumuTestJob.h"
#include "QEEventFinder/QePId.h"
#include "QEEventFinder/test/PlantSelection.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/FindManyP.h"

DEFINE_ART_MODULE(seltest::PlantSelection)

namespace {

using namespace numutest;
using seltest::gScenario;

const char* kQe = R"(qefinder: { module_type: QeFinder SliceLabel: "slicer" TrackLabel: "viewmerger" PIDLabel: "remid"
                                  EnergyLabel: "numue" KnnLibPath: ")" ONYX_WEIGHTS_DIR R"(" })";

void RunJob(const std::string& gdml, const std::string& path, const std::function<void(const art::Event&)>& check)
{
  art::test::TestJob job(Services(gdml) + seltest::Physics(kQe, path));
  job.addEvent({1, 1, 1});
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    check(e);
    ran = true;
  });
  job.run();
  EXPECT_TRUE(ran);
}

numue::NumuE Energy(float angleQE, float err, float trkQE)
{
  numue::NumuE e(1, 1, trkQE, 1, angleQE, 0);
  e.SetAngleQEError(err);
  return e;
}

rb::Track TwoView()
{
  rb::Track t(art::PtrVector<rb::CellHit>(), geo::kX, 0, 100, 0, 1);
  t.AppendTrajectoryPoint(0, 300);
  return t;
}

/// Record of each slice through the association (null where none).
std::vector<const qeef::QePId*> Records(const art::Event& e)
{
  auto slices = e.getValidHandle<std::vector<rb::Cluster>>("slicer");
  std::vector<art::Ptr<rb::Cluster>> sp;
  for (std::size_t i = 0; i < slices->size(); ++i) sp.emplace_back(slices, i);
  const art::FindManyP<qeef::QePId> fm(sp, e, "qefinder");
  std::vector<const qeef::QePId*> out;
  for (std::size_t i = 0; i < sp.size(); ++i) out.push_back(fm.at(i).empty() ? nullptr : fm.at(i).front().get());
  return out;
}

// Slice index -> what it holds; expectations below by the same index.
enum Slice { kNoise, kThree, kNone, kOne2D, kTwoBest2D, kTie, kNoPid, kInRange, kTrkQEHigh, kNoEnergy, kNoRecord, kAllOnTrack, kN };

HitStore gStore;

void Build()
{
  gScenario = {};
  gScenario.slices.resize(kN);
  auto add = [](Slice s, const rb::Track& t, double pid, double dedx = 0.002) {
    gScenario.tracks.emplace_back(t, s);
    gScenario.pid.emplace_back(pid);
    gScenario.avgDedx.push_back(dedx);
    gScenario.slices[s].Add(t.AllCells());
  };
  auto track = [](double x) { return StraightTrack(gStore, TVector3(x, 0, 500), TVector3(x, 0, 1500), 1.2f); };
  add(kNoise, track(0), 0.9);
  gScenario.slices[kNoise].SetNoise(true);
  for (int i = 0; i < 3; ++i) add(kThree, track(10.0 * i), 0.9);
  add(kOne2D, TwoView(), 0.9);
  add(kTwoBest2D, TwoView(), 0.9, 0.004);
  add(kTwoBest2D, track(0), 0.5, 0.002);
  add(kTie, track(0), 0.5, 0.002);
  add(kTie, track(100), 0.5, 0.003);
  add(kNoPid, track(0), -1);
  add(kInRange, track(0), 0.9);
  gScenario.slices[kInRange].Add(gStore.Add(10, 20, 50));
  gScenario.slices[kInRange].Add(gStore.Add(12, 20, 30));
  add(kTrkQEHigh, track(0), 0.9);
  add(kNoEnergy, track(0), 0.9);
  add(kNoRecord, track(0), 0.9);
  gScenario.pid.back().reset();
  add(kAllOnTrack, track(0), 0.9);
  for (const int s : {kTwoBest2D, kTie, kNoPid, kNoRecord, kAllOnTrack}) gScenario.energy.emplace_back(Energy(2, 0.5, 1.5), s);
  // Range limits that pass; a later record of the same slice is ignored.
  gScenario.energy.emplace_back(Energy(40, 40, 20), kInRange);
  gScenario.energy.emplace_back(Energy(50, 50, 50), kInRange);
  gScenario.energy.emplace_back(Energy(0, 0, 20.0001f), kTrkQEHigh);
}

TEST(QeFinderModule, RecordsTopologiesMuonCandidateAndRangeTest)
{
  seltest::gBuild = Build;
  RunJob(kFar, "slicer, viewmerger, remid, numue, qefinder", [](const art::Event& e) {
    const auto recs = Records(e);
    EXPECT_EQ(e.getValidHandle<std::vector<qeef::QePId>>("qefinder")->size(), kN - 1u);
    EXPECT_EQ(recs[kNoise], nullptr);
    for (std::size_t s = 1; s < kN; ++s) {
      ASSERT_NE(recs[s], nullptr) << "slice " << s;
      EXPECT_EQ(recs[s]->Pdg(), 14) << "slice " << s;
    }
    // Not scored: value -5, nothing filled.
    for (const int s : {kThree, kNone, kOne2D, kNoPid, kNoEnergy, kNoRecord}) {
      EXPECT_EQ(recs[s]->Value(), -5) << "slice " << s;
      EXPECT_EQ(recs[s]->Ntrk(), 0) << "slice " << s;
      EXPECT_EQ(recs[s]->OffTrkE(), 0) << "slice " << s;
      EXPECT_EQ(recs[s]->Ediff(), 0) << "slice " << s;
    }
    // Range test failed: -1 with the slice's track count, inputs 0.
    EXPECT_EQ(recs[kTrkQEHigh]->Value(), -1);
    EXPECT_EQ(recs[kTrkQEHigh]->Ntrk(), 1);
    EXPECT_EQ(recs[kTrkQEHigh]->Ediff(), 0);

    // Limits 40/40/20 pass; the first energy record is used; off-track hits of 80 PE.
    const qeef::QePId& in = *recs[kInRange];
    EXPECT_EQ(in.Ntrk(), 1);
    EXPECT_GE(in.Value(), 0);
    EXPECT_FLOAT_EQ(in.Ediff(), 1.0f);
    EXPECT_FLOAT_EQ(in.EdiffZ(), 0.5f);
    const rb::Track& t = (*e.getValidHandle<std::vector<rb::Track>>("viewmerger"))[10];
    rb::Cluster off;
    off.Add(e.getValidHandle<std::vector<rb::Cluster>>("slicer")->at(kInRange).Cell(t.NCell()));
    off.Add(e.getValidHandle<std::vector<rb::Cluster>>("slicer")->at(kInRange).Cell(t.NCell() + 1));
    EXPECT_FLOAT_EQ(static_cast<float>(in.OffTrkE()), static_cast<float>(off.TotalGeV() / t.TotalGeV()));
    EXPECT_EQ(in.Dedx(), 0);

    // Two tracks, one 3-D: scored with the 2-D track as the muon; dE/dx of the other over it.
    EXPECT_EQ(recs[kTwoBest2D]->Ntrk(), 2);
    EXPECT_FLOAT_EQ(recs[kTwoBest2D]->Dedx(), 0.5f);
    EXPECT_FLOAT_EQ(recs[kTwoBest2D]->Ediff(), (2.0f - 1.5f) / 1.5f);
    EXPECT_FLOAT_EQ(recs[kTwoBest2D]->EdiffZ(), 1.0f);
    // Equal values: the first track is the muon.
    EXPECT_FLOAT_EQ(recs[kTie]->Dedx(), 1.5f);
    EXPECT_EQ(recs[kTie]->OffTrkE(), 0);
    // Every slice hit on the track.
    EXPECT_EQ(recs[kAllOnTrack]->Ntrk(), 1);
    EXPECT_EQ(recs[kAllOnTrack]->OffTrkE(), 0);
    EXPECT_GE(recs[kAllOnTrack]->Value(), 0);
  });
}

TEST(QeFinderModule, MissingIdentificationRecordsStopTheEvent)
{
  // A slice with one or two tracks needs the identification query: without its product the
  // query is invalid and reading it ends the event with the framework's error.
  seltest::gBuild = Build;
  art::test::TestJob job(Services(kFar) + seltest::Physics(kQe, "slicer, viewmerger, numue, qefinder"));
  job.addEvent({1, 1, 1});
  EXPECT_THROW(job.run(), std::exception);
}

TEST(QeFinderModule, MissingTracksGiveEmptyProducts)
{
  seltest::gBuild = Build;
  RunJob(kFar, "slicer, numue, qefinder", [](const art::Event& e) {
    EXPECT_TRUE(e.getValidHandle<std::vector<qeef::QePId>>("qefinder")->empty());
    EXPECT_EQ((e.getValidHandle<art::Assns<qeef::QePId, rb::Cluster>>("qefinder")->size()), 0u);
  });
}

}  // namespace
