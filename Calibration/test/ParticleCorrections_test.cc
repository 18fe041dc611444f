// The particle deposit study on planted truth: deposits of one eve in one cell add up, decay
// daughters are left out (entry times too), eves outside the seven codes fill nothing, a sum
// above 0.1 GeV lands in the overflow, an unknown track prints "No particle", and an event
// without exactly one deposit list ends the job naming the condition.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TFile.h"
#include "TH1.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

struct PlannedParticle {
  int id, pdg, mother;
  const char* process;
};
struct PlannedDeposit {
  int track, plane, cell;
  float edep, t;
};
std::vector<PlannedParticle> gParticles;
std::vector<PlannedDeposit> gDeposits;
int gLists = 1;

}  // namespace

namespace pctest {

class PCTruth : public art::EDProducer {
public:
  explicit PCTruth(const fhicl::ParameterSet&)
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<art::Assns<simb::MCTruth, sim::Particle>>();
  }
  void produce(art::Event& evt) override
  {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>(1);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto assns = std::make_unique<art::Assns<simb::MCTruth, sim::Particle>>();
    const art::PtrMaker<simb::MCTruth> truthPtr(evt, *this);
    const art::PtrMaker<sim::Particle> partPtr(evt, *this);
    for (const PlannedParticle& p : gParticles) {
      particles->emplace_back(p.id, p.pdg, p.process, p.mother, 0.1, 1);
      particles->back().AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 1.1));
      assns->addSingle(truthPtr(0), partPtr(particles->size() - 1));
    }
    for (PlannedParticle& p : gParticles)
      if (p.mother > 0)
        for (sim::Particle& m : *particles)
          if (m.TrackId() == p.mother) m.AddDaughter(p.id);
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(std::size_t(gLists));
    if (gLists > 0)
      for (const PlannedDeposit& d : gDeposits) {
        sim::FLSHit f;
        f.SetPlane(d.plane);
        f.SetCell(d.cell);
        f.SetTrackId(d.track);
        f.AddPos(0, 0, -1, d.t, 1);
        f.AddPos(0, 0, 1, d.t + 1, 1);
        f.AddEdep(d.edep);
        (*lists)[0].fHits.push_back(f);
      }
    evt.put(std::move(truths));
    evt.put(std::move(particles));
    evt.put(std::move(lists));
    evt.put(std::move(assns));
  }
};

}  // namespace pctest

DEFINE_ART_MODULE(pctest::PCTruth)

namespace {

std::string RunStudy(std::string& error)
{
  const std::string path = testing::TempDir() + "pcorr.root";
  std::remove(path.c_str());
  testing::internal::CaptureStdout();
  try {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny BackTracker: {} TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { geantgen: { module_type: PCTruth } rebuild: { module_type: BackTrackerRebuild } }
  analyzers: { pc: { module_type: ParticleCorrections } }
  p: [geantgen, rebuild] e: [pc] trigger_paths: [p] end_paths: [e] })");
    job.addEvent({1, 1, 1});
    job.run();
  }
  catch (const std::exception& e) {
    error = e.what();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  return out;
}

TEST(ParticleCorrections, CellSumsPerEve)
{
  gLists = 1;
  gParticles = {{1, 11, 0, "primary"},      {2, 22, 1, "eBrem"},       {3, 11, 2, "conv"},
                {4, 13, 0, "primary"},      {5, 11, 4, "Decay"},       {6, 2112, 0, "primary"},
                {7, 2212, 6, "hadElastic"}, {8, -211, 0, "primary"}};
  gDeposits = {
    {1, 3, 5, 0.010f, 100},  // electron shower: three deposits in one cell, one in another
    {3, 3, 5, 0.020f, 200}, {1, 3, 5, 0.005f, 300}, {3, 4, 6, 0.002f, 400},
    {5, 6, 7, 0.030f, 500},  // decay electron of the muon: ignored, time included
    {4, 7, 8, 0.200f, 600},  // muon: above 0.1 GeV, overflow
    {7, 8, 9, 0.040f, 700},  // proton of a neutron eve: nothing
    {8, 9, 1, 0.015f, 800},  // pi-
    {99, 9, 2, 0.5f, 900},   // no such particle
  };
  std::string error;
  const std::string out = RunStudy(error);
  ASSERT_EQ(error, "");
  EXPECT_NE(out.find("No particle\n"), std::string::npos) << out;
  std::unique_ptr<TFile> f(TFile::Open((testing::TempDir() + "pcorr.root").c_str()));
  ASSERT_TRUE(f);
  const auto h = [&](const char* name) {
    auto* p = dynamic_cast<TH1*>(f->Get((std::string("pc/") + name).c_str()));
    if (!p) ADD_FAILURE() << name;
    return p;
  };
  struct Case {
    const char* name;
    double entries, sumOfValues;  // plain: entries and sum of filled values
  } cases[] = {{"depe", 2, 0.037}, {"deppos", 0, 0}, {"depmum", 1, 0}, {"depmup", 0, 0},
               {"depprot", 0, 0},  {"deppip", 0, 0}, {"deppim", 1, 0.015}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TH1* plain = h(c.name);
    TH1* weighted = h((std::string(c.name) + "2").c_str());
    ASSERT_TRUE(plain && weighted);
    EXPECT_EQ(plain->GetEntries(), c.entries);
    EXPECT_EQ(weighted->GetEntries(), c.entries);
    EXPECT_NEAR(plain->GetMean() * plain->Integral(), c.sumOfValues, 1e-6);
  }
  // The electron's cells: 0.035 and 0.002 GeV; weighted by themselves.
  TH1* depe = h("depe");
  TH1* depe2 = h("depe2");
  // (float deposits added in double sit next to the bin edge at 0.035)
  EXPECT_EQ(depe->Integral(depe->FindBin(0.0349), depe->FindBin(0.0351)), 1);
  EXPECT_EQ(depe->GetBinContent(depe->FindBin(0.002)), 1);
  EXPECT_NEAR(depe2->Integral(depe2->FindBin(0.0349), depe2->FindBin(0.0351)), 0.035, 1e-6);
  // The muon's 0.2 GeV cell is in the overflow.
  TH1* mum = h("depmum");
  EXPECT_EQ(mum->GetBinContent(mum->GetNbinsX() + 1), 1);
  // Entry times of the electron-eve deposits only: 100, 200, 300, 400.
  TH1* t = h("t");
  EXPECT_EQ(t->GetEntries(), 4);
  EXPECT_NEAR(t->GetMean(), 250, 1e-6);
}

TEST(ParticleCorrections, OneDepositListRequired)
{
  gParticles = {{1, 11, 0, "primary"}};
  gDeposits = {{1, 3, 5, 0.01f, 100}};
  for (int lists : {0, 2}) {
    gLists = lists;
    std::string error;
    RunStudy(error);
    EXPECT_NE(error.find("flsls->size() == 1"), std::string::npos) << lists << ": " << error;
  }
  gLists = 1;
}

}  // namespace
