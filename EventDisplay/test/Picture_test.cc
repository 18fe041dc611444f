// A far-detector fixture event drawn into an XZ and a YZ pad and written as SVG
// ("evd-far-event.svg" in the working directory, kept for people to look at; the command tests
// after this one check that it parses and renders). Before it, the tiny detector's DCM boxes
// fill the process-wide cache, which the far detector then keeps (a documented limitation).
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "EventDisplay/GeometryDrawer.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "EventDisplay/test/DisplayHarness.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/SimulationDrawingOptions.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "TH2F.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace {

size_t DcmBoxes(const art::Event& evt)
{
  art::ServiceHandle<evd::GeometryDrawingOptions>()->fOutline = evd::GeometryDrawingOptions::kOUTLINE_DCMS;
  evd::GeometryDrawer drawer;
  evdb::View2D xz, yz;
  drawer.DrawDCMBoxes(evt, &xz, &yz);
  return xz.Size() + yz.Size();
}

TEST(Picture, FarDetectorEventAsSvg)
{
  size_t tinyBoxes = 0;
  evdtest::RunJob(evdtest::FixtureJob(1), [&](const art::Event& evt) { tinyBoxes = DcmBoxes(evt); });
  ASSERT_GT(tinyBoxes, 0u);

  const std::string extra = "physics.producers.generator.InteractionsPerEvent: 3\n"
                            "physics.producers.calhit.NoiseHits: 200\n";
  evdtest::RunJob(evdtest::FixtureJob(1, "standard_geometry_fd", extra), [&](const art::Event& evt) {
    EXPECT_EQ(DcmBoxes(evt), tinyBoxes) << "the first detector's DCM boxes stay";
    art::ServiceHandle<evd::GeometryDrawingOptions> opt;
    opt->reconfigure(fhicl::ParameterSet{});
    art::ServiceHandle<evd::SimulationDrawingOptions>()->fDraw = evd::SimulationDrawingOptions::kDRAW_TRAJECT;
    art::ServiceHandle<geo::Geometry> geom;
    const double hw = geom->DetHalfWidth(), hh = geom->DetHalfHeight(), L = geom->DetLength();
    evd::RawDataDrawer raw;
    evd::GeometryDrawer geometry;
    evd::RecoBaseDrawer reco;
    evd::SimulationDrawer sim;
    evdb::View2D xz, yz, header;
    for (int v = 0; v < 2; ++v) {
      evdb::View2D* xzv = v == 0 ? &xz : nullptr;
      evdb::View2D* yzv = v == 1 ? &yz : nullptr;
      geometry.DetOutline2D(evt, xzv, yzv);
      raw.RawDigit2D(evt, xzv, yzv);
      reco.Cluster2D(evt, xzv, yzv);
      sim.MCTruthTrajectories2D(evt, xzv, yzv);
    }
    sim.MCTruthShortText(evt, &header);

    TCanvas canvas("evd_far", "far-detector fixture event", 1200, 900);
    canvas.Divide(1, 3, 0, 0);
    canvas.cd(1);
    auto* top = dynamic_cast<TPad*>(canvas.GetPad(1));
    top->SetPad(0, 0.92, 1, 1);
    header.Draw();
    TH2F xzFrame("evd_xz", ";z (cm);x (cm)", 100, 0, L, 100, -hw, hw);
    TH2F yzFrame("evd_yz", ";z (cm);y (cm)", 100, 0, L, 100, -hh, hh);
    xzFrame.GetXaxis()->CenterTitle();
    for (int i = 2; i <= 3; ++i) {
      auto* pad = dynamic_cast<TPad*>(canvas.GetPad(i));
      pad->SetPad(0, i == 2 ? 0.46 : 0, 1, i == 2 ? 0.92 : 0.46);
      pad->SetMargin(0.06, 0.02, 0.12, 0.04);
      pad->cd();
      (i == 2 ? xzFrame : yzFrame).Draw();  // with its axes: the picture is for people to look at
      (i == 2 ? xz : yz).Draw();
    }
    const std::string scene = canvas.SceneJSON();
    const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");
    EXPECT_EQ(evdtest::Prims(scene, "TBox", {"\"fill\":{\"style\":1001"}).size(), digits.size());
    EXPECT_EQ(evdtest::Prims(scene, "TLatex").size(), 3u);
    EXPECT_NE(scene.find("\"name\":\"evd_far_2\""), std::string::npos);
    EXPECT_NE(scene.find("\"nonfinite\":0"), std::string::npos);
    canvas.SaveAs("evd-far-event.svg");
    std::ifstream in("evd-far-event.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_NE(svg.str().find("<g id=\"evd_far_3\""), std::string::npos);
    std::cout << "evd-far-event.svg: " << svg.str().size() << " bytes, " << digits.size() << " digits\n";
    canvas.Clear();
  });
}

}  // namespace
