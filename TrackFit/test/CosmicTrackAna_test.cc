// The cosmic-track study in jobs on the tiny far detector without truth: a fixture producer puts
// hits, one slice, tracks and their slice associations; the histogram file is read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "SummaryData/CosmicExposure.h"
#include "TFile.h"
#include "TH1.h"
#include "TTree.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"

namespace ctatest {

/// Which tracks the fixture makes, all from one straight line through the 16 planes.
struct Scenario {
  bool selected = true;       // a 3-D track with its slice reaching 60 cm in z
  bool atCut = false;         // a 3-D track with its slice reaching exactly the cut in z
  bool twoD = false;          // an x-view track with its slice
  bool noSlice = false;       // a 3-D track without a slice
  bool deadYHit = false;      // one y hit of the selected track has PE 0 (uncalibrated)
  bool firstPointLate = false;  // the selected track's points start one plane after its first hit
};
Scenario gScenario;

TVector3 Center(unsigned int p, unsigned int c)
{
  double xyz[3];
  art::ServiceHandle<geo::Geometry>()->Plane(p)->Cell(c)->GetCenter(xyz);
  return TVector3(xyz);
}

class CTAFixture : public art::EDProducer {
public:
  explicit CTAFixture(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }
  void produce(art::Event& evt) override
  {
    const geo::Geometry& g = *art::ServiceHandle<geo::Geometry>();
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    std::vector<TVector3> centres;
    bool deadDone = false;
    for (unsigned int p = 0; p < g.NPlanes(); ++p) {
      const unsigned int c = 30 + p / 4;
      rb::CellHit h(rawdata::RawDigit(0, 0, {200}, 0), 0);
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(c));
      h.SetView(g.Plane(p)->View());
      h.SetPE(100);
      h.SetTNS(1000 + 0.1f * static_cast<float>(p), true);
      if (gScenario.deadYHit && !deadDone && h.View() == geo::kY && p > 3) h.SetPE(0), deadDone = true;
      hits->push_back(h);
      centres.push_back(Center(p, c));
    }
    const art::ProductID hitID = getProductID<std::vector<rb::CellHit>>(evt);
    const std::vector<rb::CellHit>* hp = hits.get();
    art::PtrVector<rb::CellHit> all, xOnly;
    for (std::size_t k = 0; k < hp->size(); ++k) {
      all.push_back(art::Ptr<rb::CellHit>(hitID, &(*hp)[k], k));
      if ((*hp)[k].View() == geo::kX) xOnly.push_back(all.back());
    }
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    slices->emplace_back(all);
    // Points on the line through the hits, at each plane's z: (x from x planes, y from y planes).
    const auto line = [&](double z) {
      const TVector3 a(centres[1].X(), centres[0].Y(), centres[0].Z()), b(centres[15].X(), centres[14].Y(), centres[15].Z());
      return a + ((z - a.Z()) / (b.Z() - a.Z())) * (b - a);
    };
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    const art::Ptr<rb::Cluster> slice(getProductID<std::vector<rb::Cluster>>(evt), &slices->front(), 0);
    const auto add = [&](rb::Track t, bool withSlice) {
      tracks->push_back(std::move(t));
      if (withSlice) util::CreateAssn(*this, evt, *tracks, slice, *assns);
    };
    if (gScenario.selected) {
      const std::size_t first = gScenario.firstPointLate ? 1 : 0;
      rb::Track t(all, line(centres[first].Z()), line(centres[15].Z()) - line(centres[first].Z()));
      for (std::size_t p = first + 1; p < centres.size(); ++p) t.AppendTrajectoryPoint(line(centres[p].Z()));
      add(t, true);
    }
    const TVector3 s(0, 50, 100.0);
    if (gScenario.atCut) {
      rb::Track t(all, s, TVector3(0, -1, 1));
      t.AppendTrajectoryPoint(TVector3(0, 30, 120.0));  // |dz| = 20, the cut
      add(t, true);
    }
    if (gScenario.twoD) {
      rb::Track t(xOnly, geo::kX, 0, 10, 1, 100);
      t.AppendTrajectoryPoint(1, 110);
      add(t, true);
    }
    if (gScenario.noSlice) {
      rb::Track t(all, s, TVector3(0, -1, 1));
      t.AppendTrajectoryPoint(TVector3(0, -50, 200));
      add(t, false);
    }
    evt.put(std::move(hits));
    evt.put(std::move(slices));
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }
};

}  // namespace ctatest

DEFINE_ART_MODULE(ctatest::CTAFixture)

namespace {

const char* kDet =
    "BEGIN_PROLOG det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
    "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 } END_PROLOG\n"
    "#include \"Calibrator/calibrator.fcl\"\n";

struct Result {
  std::unique_ptr<TFile> file;
  std::string log;
  double Entries(const char* name) const
  {
    TH1* h = file ? file->Get<TH1>((std::string("cta/") + name).c_str()) : nullptr;
    EXPECT_NE(h, nullptr) << name;
    return h ? h->GetEntries() : -1;
  }
  TH1* Hist(const char* name) const { return file->Get<TH1>((std::string("cta/") + name).c_str()); }
};

Result RunStudy(const ctatest::Scenario& s, int events = 1, double exposure = -1)
{
  static int count = 0;
  const std::string hist =
      testing::TempDir() + "cta_" + std::to_string(::getpid()) + "_" + std::to_string(++count) + ".root";
  std::remove(hist.c_str());
  ctatest::gScenario = s;
  const std::string config =
      std::string(kDet) + "process_name: CTA\nservices: { Geometry: { GDML: \"Geometry/gdml/far-tiny16.gdml\" "
      "StoreTempGeo: \"/tmp\" ForceUseFCLOnly: false fd: @local::det nd: @local::det rozi: @local::det } "
      "BackTracker: {} RunHistoryService: {} Calibrator: @local::standard_calibrator TFileService: { fileName: \"" +
      hist + "\" } }\nsource: { module_type: EmptyEvent maxEvents: 0 }\n"
      "physics: { producers: { fix: { module_type: CTAFixture } } analyzers: { cta: { module_type: CosmicTrackAna "
      "CellHitsListLabel: \"fix\" TrackLabel: \"fix\" ExposureLabel: \"generator\" MinSig: 5 TrkLengthCut: 20 } } "
      "p: [fix] e: [cta] trigger_paths: [p] end_paths: [e] }\n";
  Result r;
  {
    art::test::TestJob job(config);
    for (int e = 1; e <= events; ++e) job.addEvent({1, 1, static_cast<unsigned>(e)});
    if (exposure >= 0 && events > 0) {
      auto exp = std::make_unique<sumdata::CosmicExposure>();
      exp->totlivetime = exposure;
      job.subRunProducts({1, 1}).put("generator", "", "Gen", std::move(exp));
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    try {
      job.run();
    }
    catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    r.log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  }
  r.file.reset(TFile::Open(hist.c_str()));
  EXPECT_TRUE(r.file) << hist;
  return r;
}

TEST(CosmicTrackAna, SelectionSkipsTwoDimensionalSliceLessAndShortTracks)
{
  ctatest::Scenario s;
  s.atCut = s.twoD = s.noSlice = true;
  const Result r = RunStudy(s);
  ASSERT_TRUE(r.file);
  EXPECT_EQ(r.Hist("tracksFound")->GetMean(), 1) << "only the 60 cm track";
  EXPECT_EQ(r.Entries("trackLength"), 1);
  EXPECT_EQ(r.Entries("fTrkCells"), 1);
  EXPECT_EQ(r.Entries("fNEvents"), 1);
  // Without truth there is no purity record, so the size check drops the tree entries.
  EXPECT_NE(r.log.find("vectors for filling tree are not of the same size: 0 1 1 1"), std::string::npos) << r.log;
  EXPECT_EQ(r.file->Get<TTree>("cta/Cosmics")->GetEntries(), 0);
}

TEST(CosmicTrackAna, NoneSelectedFillsZeroWithoutWarning)
{
  ctatest::Scenario s;
  s.selected = false;
  s.atCut = true;
  const Result r = RunStudy(s);
  ASSERT_TRUE(r.file);
  EXPECT_EQ(r.Entries("tracksFound"), 1);
  EXPECT_EQ(r.Hist("tracksFound")->GetMean(), 0);
  EXPECT_EQ(r.log.find("vectors for filling tree"), std::string::npos) << r.log;
  EXPECT_EQ(r.Entries("trackLength"), 0);
}

TEST(CosmicTrackAna, HitHistogramsByViewAndUncalibratedHits)
{
  for (bool late : {false, true}) {
    ctatest::Scenario s;
    s.deadYHit = true;
    s.firstPointLate = late;
    const Result r = RunStudy(s);
    ASSERT_TRUE(r.file);
    // Tiny detector: 16 planes, 8 of each view, one hit each; one y hit uncalibrated.
    for (const char* n : {"fCellX", "fPlaneX", "ViewX", "HitTNSX", "residualsX"}) EXPECT_EQ(r.Entries(n), 8) << n;
    for (const char* n : {"fCellY", "fPlaneY", "ViewY"}) EXPECT_EQ(r.Entries(n), 8) << n;
    for (const char* n : {"HitTNSY", "residualsY", "residVsCosY", "residVsAzY"}) EXPECT_EQ(r.Entries(n), 7) << n;
    EXPECT_EQ(r.Entries("hitZPosition"), 15);
    // A hit below the first point's segment is measured against that first local line: it lies
    // on the line's extension, so its residual is as small as the others'.
    for (const char* n : {"residualsX", "residualsY"}) {
      TH1* h = r.Hist(n);
      EXPECT_EQ(h->GetBinContent(h->GetNbinsX() + 1), 0) << n << (late ? " late start" : "");
      EXPECT_LT(h->GetMean(), 10) << n << (late ? " late start" : "");
    }
  }
}

TEST(CosmicTrackAna, RateOverTheExposureFound)
{
  struct Case {
    const char* name;
    int events;
    double exposure;  // negative: none
    bool rate;
  };
  for (const Case& c : {Case{"exposure", 2, 0.5, true}, Case{"no exposure", 2, -1, false},
                        Case{"no events", 0, -1, false}}) {
    ctatest::Scenario s;
    const Result r = RunStudy(s, c.events, c.exposure);
    ASSERT_TRUE(r.file) << c.name;
    EXPECT_EQ(r.Entries("cosmicrate"), c.rate ? 1 : 0) << c.name;
    EXPECT_EQ(r.log.find("The cosmic rate is therefore") != std::string::npos, c.rate) << c.name << r.log;
    if (c.rate) {
      EXPECT_DOUBLE_EQ(r.Hist("cosmicrate")->GetMean(), 4) << "two tracks over 0.5 s";
      EXPECT_NE(r.log.find("There are: 2 cosmic tracks selected in this job."), std::string::npos) << r.log;
    }
    if (c.events > 0 && c.exposure < 0) {
      EXPECT_NE(r.log.find("No Cosmic Exposure Info"), std::string::npos) << r.log;
    }
  }
}

}  // namespace
