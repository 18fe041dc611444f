// The tutorial modules in in-process jobs: the example producer's list against the digits, the
// example analyzer's two-prong mass, and the example filter's neutral-pion test on a fed
// back-tracker, with its refusal of a daughter the navigator lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MCCheckOut/test/TruthEventFill.h"
#include "RecoBase/Prong.h"
#include "TFile.h"
#include "TH1.h"
#include "TVector3.h"

namespace demotest {

struct PlannedProng {
  std::vector<int> hits;
  TVector3 dir;
};
std::vector<std::vector<PlannedProng>> gProngs;  // by event number - 1

/// The planned prongs of the hits under "generator", as "prongs":"Prong3D".
class ProngFill : public art::EDProducer {
public:
  explicit ProngFill(const fhicl::ParameterSet&) { produces<std::vector<rb::Prong>>("Prong3D"); }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("generator");
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    const std::size_t i = e.event() - 1;
    for (const PlannedProng& p : i < gProngs.size() ? gProngs[i] : std::vector<PlannedProng>{}) {
      art::PtrVector<rb::CellHit> cells;
      for (int i : p.hits) cells.push_back(art::Ptr<rb::CellHit>(hits, i));
      prongs->emplace_back(cells, TVector3(0, 0, 0), p.dir);
    }
    e.put(std::move(prongs), "Prong3D");
  }
};

std::vector<int> gPassed;  // events that reached the end of the path

class PassRecorder : public art::EDProducer {
public:
  explicit PassRecorder(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override { gPassed.push_back(int(e.event())); }
};

}  // namespace demotest

DEFINE_ART_MODULE(demotest::ProngFill)
DEFINE_ART_MODULE(demotest::PassRecorder)

namespace {

using chktest::PlannedEvent;
using chktest::PlannedHit;

std::string RunJob(const std::vector<PlannedEvent>& events, const std::string& analyzer, const std::string& file,
                   std::function<void(const art::Event&)> onEvent = {}, const std::string& kind = "analyzers")
{
  const std::string path = testing::TempDir() + file;
  std::remove(path.c_str());
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny Calibrator: {}
            BackTracker: { GeantModuleLabel: generator PhotonModuleLabel: generator }
            TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { generator: { module_type: TruthEventFill } rebuild: { module_type: TruthRebuild }
                        prongs: { module_type: ProngFill } recorder: { module_type: PassRecorder } )" + (kind == "producers" ? "ana: { " + analyzer + " }" : "") + R"( }
           )" + (kind == "producers" ? "" : kind + ": { ana: { " + analyzer + " } }") + R"(
           p: [generator, rebuild, prongs)" + (kind == "analyzers" ? "]\n e: [ana]" : ", ana, recorder]") + R"( })");
  chktest::Planned() = events;
  unsigned n = 0;
  for (std::size_t i = 0; i < events.size(); ++i) job.addEvent({1, 0, ++n});
  if (onEvent) job.onEvent(onEvent);
  job.run();
  return path;
}

TEST(DemoModule, PutsTheDigitsPulseHeights)
{
  demotest::gProngs.clear();
  PlannedEvent ev;
  ev.hits = {PlannedHit{0, 1, geo::kX, 0, {42, 7}}, PlannedHit{1, 2, geo::kY, 0, {-3}}, PlannedHit{2, 3, geo::kX, 0, {150}}};
  PlannedEvent empty;
  std::vector<std::vector<int>> lists;
  const std::string path = RunJob(
      {ev, empty},
      "module_type: DemoModule MyInt: 1 MyVectorInt: [1, 2] MyFloat: 1.5 MyDouble: 2.5 MyInputModuleLabel: generator",
      "demomodule.root", [&](const art::Event& e) { lists.push_back(*e.getValidHandle<std::vector<int>>("ana")); },
      "producers");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0], (std::vector<int>{42, -3, 150}));
  EXPECT_TRUE(lists[1].empty());
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* h = f ? dynamic_cast<TH1*>(f->Get("ana/fHisto")) : nullptr;
  ASSERT_TRUE(h);
  EXPECT_EQ(h->GetEntries(), 3);
  EXPECT_EQ(h->GetBinContent(0), 1);                    // -3
  EXPECT_EQ(h->GetBinContent(h->GetNbinsX() + 1), 1);  // 150

  // A missing key or product is the framework's error naming it.
  for (const auto& [config, word] : std::vector<std::pair<std::string, std::string>>{
           {"module_type: DemoModule MyInt: 1 MyVectorInt: [1] MyFloat: 1 MyDouble: 2", "MyInputModuleLabel"},
           {"module_type: DemoModule MyInt: 1 MyVectorInt: [1] MyFloat: 1 MyDouble: 2 MyInputModuleLabel: nodigits",
            "nodigits"}}) {
    try {
      RunJob({ev}, config, "demomodule_bad.root", {}, "producers");
      ADD_FAILURE() << "accepted: " << config;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
    }
  }
}

TEST(TutAnalyzer, TwoProngMass)
{
  PlannedEvent ev;
  for (int i = 0; i < 6; ++i) ev.hits.push_back(PlannedHit{i, 10 + i, i % 2 ? geo::kY : geo::kX, 100, {40}});
  const TVector3 z(0, 0, 1);
  // Events: back to back and parallel prongs of the same hits, then three prongs and one.
  demotest::gProngs = {{{{0, 1, 2}, z}, {{0, 1, 2}, -z}},
                       {{{0, 1, 2}, z}, {{0, 1, 2}, z}},
                       {{{0, 1}, z}, {{2, 3}, -z}, {{4, 5}, z}},
                       {{{0, 1}, z}}};
  double energy = -1;  // the calibrated energy of hits 0-2, as the prong calibrates them
  const std::string path =
      RunJob({ev, ev, ev, ev}, "module_type: TutAnalyzer ProngLabel: \"prongs:Prong3D\"", "tutanalyzer.root",
             [&](const art::Event& e) {
               if (e.event() != 1) return;
               const rb::Prong& p = e.getValidHandle<std::vector<rb::Prong>>(art::InputTag("prongs:Prong3D"))->front();
               energy = 0;
               for (unsigned int h = 0; h < p.NCell(); ++h) {
                 const rb::RecoHit r = p.RecoHit(p.Cell(h));
                 if (r.IsCalibrated()) energy += r.GeV();
               }
             });
  ASSERT_GT(energy, 0);
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* h = f ? dynamic_cast<TH1*>(f->Get("ana/massPeak")) : nullptr;
  ASSERT_TRUE(h);
  EXPECT_EQ(h->GetEntries(), 2);  // the three- and one-prong events fill nothing
  EXPECT_EQ(h->GetBinContent(h->FindBin(0)), 1);  // parallel: 0
  // Back to back: m = sqrt(2 E E (1 + 1)) = 2 E.
  ASSERT_LT(2000 * energy, 250);
  EXPECT_EQ(h->GetBinContent(h->FindBin(2000 * energy)), 1) << 2000 * energy;
}

/// A primary with the given code and daughters (track ids), and the daughters with their codes.
PlannedEvent Decay(int parentPdg, const std::vector<std::pair<int, int>>& daughters, bool primary = true)
{
  PlannedEvent ev;
  std::vector<int> ids;
  for (const auto& d : daughters) ids.push_back(d.first);
  if (!primary) ev.particles.push_back({1, 2212, {0, 0, 0, 0}, {0, 0, 1, 1.4}});
  ev.particles.push_back({primary ? 1 : 5, parentPdg, {0, 0, 0, 0}, {0, 0, 1, 1.01}, primary ? 0 : 1, ids, primary});
  for (const auto& [id, pdg] : daughters)
    if (id < 100) ev.particles.push_back({id, pdg, {0, 0, 0, 0}, {0, 0, 0.5, 0.5}, primary ? 1 : 5, {}, false});
  return ev;
}

TEST(TutFilter, PassesPrimaryPionsDecayingToTwoPhotons)
{
  demotest::gProngs.clear();
  struct Case {
    PlannedEvent ev;
    bool passes;
    const char* what;
  };
  PlannedEvent data = Decay(111, {{2, 22}, {3, 22}});
  data.simulated = false;
  const std::vector<Case> cases = {
      {Decay(111, {{2, 22}, {3, 22}}), true, "two photons"},
      {Decay(111, {{2, 22}, {3, 11}}), false, "photon and electron"},
      {Decay(111, {{2, 22}, {3, 11}, {4, -11}}), false, "Dalitz: three daughters"},
      {Decay(111, {{2, 22}, {3, 22}}, false), false, "not a primary"},
      {Decay(211, {{2, 22}, {3, 22}}), false, "not a neutral pion"},
      {data, false, "no simulation"},
  };
  std::vector<PlannedEvent> events;
  for (const Case& c : cases) events.push_back(c.ev);
  demotest::gPassed.clear();
  RunJob(events, "module_type: TutFilter GeantLabel: geantgen", "tutfilter.root", {}, "filters");
  const std::vector<int> passed = demotest::gPassed;
  std::vector<int> expected;
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (cases[i].passes) expected.push_back(int(i + 1));
  EXPECT_EQ(passed, expected);

  // A daughter the navigator does not hold: the navigator's error ends the job.
  try {
    RunJob({Decay(111, {{2, 22}, {300, 22}})}, "module_type: TutFilter GeantLabel: geantgen", "tutfilter_bad.root", {},
           "filters");
    ADD_FAILURE() << "a missing daughter was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("track id is not in map"), std::string::npos) << e.what();
  }
}

}  // namespace
