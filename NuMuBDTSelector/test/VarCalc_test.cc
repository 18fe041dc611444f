// The selector's preselection and input variables on planted generator records, slices, tracks
// and vertices.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NuMuBDTSelector/VarCalc.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace vctest {

// Plan of one event's data products. The defaults describe a charged-current muon-neutrino
// interaction with empty product lists; a test fills in the rest through gBuild.
struct Scenario {
  int nuPdg = 14, ccnc = 0;
  bool truth = true;
  std::vector<rb::Cluster> slices;
  std::vector<rb::Track> tracks;
  std::vector<rb::Vertex> vertices;
};
// Globals, because the framework constructs the producers from configuration text and the test has
// no other way to hand them data.
Scenario gScenario;
std::function<void()> gBuild;

// One class plays all four producers: each configured instance plants the product named by What.
// The produces call in the constructor and the put in produce must agree on the type for every
// value of What.
class PlantEvent : public art::EDProducer {
public:
  explicit PlantEvent(const fhicl::ParameterSet& p) : fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "generator") produces<std::vector<simb::MCTruth>>();
    if (fWhat == "slicer") produces<std::vector<rb::Cluster>>();
    if (fWhat == "tracks") produces<std::vector<rb::Track>>();
    if (fWhat == "vertices") produces<std::vector<rb::Vertex>>();
  }
  void produce(art::Event& evt) override
  {
    if (fWhat == "generator") {
      // The generator instance is first in the path, so the scenario is built before the other
      // three instances copy from it. Building here also means the builder runs inside the job,
      // with its services configured.
      if (gBuild) gBuild();
      auto out = std::make_unique<std::vector<simb::MCTruth>>();
      if (gScenario.truth) {
        simb::MCTruth t;
        // The neutrino is added first and the lepton second, both before SetNeutrino, which fills
        // the neutrino record from the particles already in the list.
        t.Add(simb::MCParticle(-1, gScenario.nuPdg, "primary", -1, 0, 0));
        // The charged lepton's code is one step closer to zero than its neutrino's: 14 gives 13,
        // -14 gives -13. A neutral-current event keeps the neutrino code.
        const int lepton = gScenario.ccnc == 0 ? (gScenario.nuPdg > 0 ? gScenario.nuPdg - 1 : gScenario.nuPdg + 1)
                                               : gScenario.nuPdg;
        t.Add(simb::MCParticle(1, lepton, "primary", -1, 0.1, 1));
        t.SetNeutrino(gScenario.ccnc, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        out->push_back(t);
      }
      // Put even when the list is empty, so that "no generator record" tests an empty product and
      // not a missing one, for which getValidHandle would throw.
      evt.put(std::move(out));
    }
    // Copies, so the scenario is still intact when a test reads it after the job.
    if (fWhat == "slicer") evt.put(std::make_unique<std::vector<rb::Cluster>>(gScenario.slices));
    if (fWhat == "tracks") evt.put(std::make_unique<std::vector<rb::Track>>(gScenario.tracks));
    if (fWhat == "vertices") evt.put(std::make_unique<std::vector<rb::Vertex>>(gScenario.vertices));
  }

private:
  std::string fWhat;
};

}  // namespace vctest

DEFINE_ART_MODULE(vctest::PlantEvent)

namespace {

using namespace numutest;
using vctest::gScenario;

// The values of -1 remain when the preselection fails, since the variables are then not computed.
struct Vars {
  bool pass = false;
  float len = -1, normVtx = -1, avgE = -1, ratio = -1, totalGeV = -1;
};

// Runs a one-event job on whatever gBuild plants, so gBuild must be set before the call. The
// producer labels in the configuration have to match the ones VarCalc reads, including its default
// track label.
Vars RunEvent()
{
  Vars v;
  art::test::TestJob job(Services(kFar) + R"(
physics: {
  producers: {
    generator: { module_type: PlantEvent What: "generator" }
    slicer: { module_type: PlantEvent What: "slicer" }
    kalmantrackmerge: { module_type: PlantEvent What: "tracks" }
    elasticarmshs: { module_type: PlantEvent What: "vertices" }
  }
  p: [ generator, slicer, kalmantrackmerge, elasticarmshs ]
  trigger_paths: [p]
}
)");
  job.addEvent({1, 1, 1});
  job.onEvent([&](const art::Event& e) {
    const numubdtsel::VarCalc vc;
    v.pass = vc.PassPreselectionCut(e);
    if (v.pass) vc.SetInputVariables(e, v.len, v.normVtx, v.avgE, v.ratio, v.totalGeV);
  });
  job.run();
  return v;
}

HitStore gStore;

// Between the ends y rises by 10 and x stays fixed, so for z 500 to 1500 the straight line is
// about 1000.05 long.
rb::Track TwoView(double z0, double z1, double x = 0) { return StraightTrack(gStore, TVector3(x, 0, z0), TVector3(x, 10, z1)); }

/// A νμ CC event: one slice with a 3-D track from z 500 to 1500, the vertex at its start.
void Nominal()
{
  // The scenario is global, so edits made by an earlier case have to be wiped first.
  gScenario = {};
  const rb::Track t = TwoView(500, 1500);
  gScenario.slices.emplace_back(t.AllCells());
  gScenario.tracks = {t};
  gScenario.vertices = {rb::Vertex(0, 0, 500, 0)};
}

TEST(VarCalc, Preselection)
{
  struct Case {
    const char* what;
    std::function<void()> edit;
    bool pass;
  };
  // Each case changes one thing in the nominal event, so a wrong result points at one cut. The
  // pairs at 100 and 99.9 pin down that the containment limit itself is accepted.
  const std::vector<Case> cases = {
    {"muon-neutrino interaction", [] {}, true},
    {"muon antineutrino", [] { gScenario.nuPdg = -14; }, true},
    {"electron neutrino with a muon-like track", [] { gScenario.nuPdg = 12; }, false},
    {"no generator record", [] { gScenario.truth = false; }, false},
    {"only a noise slice", [] { gScenario.slices[0].SetNoise(true); }, false},
    {"only a one-view track", [] {
       // This track has no hits, so its total and its X count are both 0 and the two-view test
       // turns it down.
       rb::Track t(art::PtrVector<rb::CellHit>(), geo::kX, 0, 500, 0, 1);
       gScenario.tracks = {t};
     }, false},
    {"no vertex", [] { gScenario.vertices.clear(); }, false},
    {"vertex at 100 cm from the front", [] { gScenario.vertices = {rb::Vertex(0, 0, 100, 0)}; }, true},
    {"vertex at 99.9 cm from the front", [] { gScenario.vertices = {rb::Vertex(0, 0, 99.9, 0)}; }, false},
    {"vertex 100 cm inside the top", [] { gScenario.vertices = {rb::Vertex(0, Geom().DetHalfHeight() - 100, 500, 0)}; }, true},
    {"vertex 99.9 cm inside the side", [] { gScenario.vertices = {rb::Vertex(Geom().DetHalfWidth() - 99.9, 0, 500, 0)}; }, false},
    {"vertex 100 cm before the back", [] { gScenario.vertices = {rb::Vertex(0, 0, Geom().DetLength() - 100, 0)}; }, true},
  };
  for (const Case& c : cases) {
    // The reference to the case stays valid because the job runs within this same iteration.
    // Nominal has to come before the edit, since it resets everything.
    vctest::gBuild = [&c] {
      Nominal();
      c.edit();
    };
    EXPECT_EQ(RunEvent().pass, c.pass) << c.what;
  }
}

TEST(VarCalc, InputVariables)
{
  // Two equally long two-view tracks (ratio 1), a longer one-view track that is ignored, the
  // neutrino slice the larger one, a hit beyond 100 cm of the vertex and a hit of another slice
  // near the vertex that do not count.
  static float expectVertexE = 0, expectTrackE = 0, expectSliceE = 0;
  vctest::gBuild = [] {
    gScenario = {};
    // The tracks differ only in x, which keeps their lengths equal. At x = 200 the second one's X
    // hits are more than 100 from the vertex, while its Y hits near z = 500 can still count.
    const rb::Track a = TwoView(500, 1500, 0), b = TwoView(500, 1500, 200);
    rb::Track oneView(art::PtrVector<rb::CellHit>(), geo::kX, 0, 300, 0, 1);
    // Spans z from 300 to 3000, so it would become the longest track if the two-view filter let it
    // in.
    oneView.AppendTrajectoryPoint(0, 3000);
    rb::Cluster nu(a.AllCells());
    nu.Add(b.AllCells());
    rb::Cluster other;
    // Shares a plane with the first track's first cell. As a one-hit slice placed first in the
    // list, it also shows that the choice goes by cell count and not by position.
    other.Add(gStore.Add(static_cast<unsigned short>(a.Cell(0)->Plane()), 5, 300));
    gScenario.slices = {other, nu};
    gScenario.tracks = {oneView, a, b};
    gScenario.vertices = {rb::Vertex(0, 0, 500, 0)};
    // Expected vertex energy: hits of the neutrino slice within 100 cm in their own view.
    float e = 0;
    for (const geo::View_t v : {geo::kX, geo::kY})
      for (const auto& h : v == geo::kX ? nu.XCells() : nu.YCells()) {
        const TVector3 c = Center(h->Plane(), h->Cell());
        const double dt = v == geo::kX ? c.X() : c.Y(), dz = c.Z() - 500;
        if (dt * dt + dz * dz <= 1e4 && nu.RecoHit(h).IsCalibrated()) e += static_cast<float>(nu.RecoHit(h).GeV());
      }
    expectVertexE = e;
    expectTrackE = static_cast<float>(a.TotalGeV());
    expectSliceE = static_cast<float>(nu.TotalGeV());
  };
  const Vars v = RunEvent();
  // Fatal, because after a failed preselection the comparisons below would only see the -1
  // defaults.
  ASSERT_TRUE(v.pass);
  // Index 1, since the one-view track sits at 0.
  const rb::Track& a = gScenario.tracks[1];
  EXPECT_FLOAT_EQ(v.len, static_cast<float>(a.TotalLength()));
  EXPECT_FLOAT_EQ(v.ratio, 1.0f);
  // Without this, an empty vertex region would let the next comparison pass as 0 against 0.
  EXPECT_GT(expectVertexE, 0);
  EXPECT_FLOAT_EQ(v.normVtx, static_cast<float>(expectVertexE / (3.14 * 1e4) / v.len));
  EXPECT_FLOAT_EQ(v.avgE, static_cast<float>(expectTrackE / v.len));
  EXPECT_FLOAT_EQ(v.totalGeV, expectSliceE);
}

}  // namespace
