// evd::EVD: makes the display's windows known to the display base and opens the first one;
// the base does the work per event.
#include "EventDisplay/Display3DView.h"
#include "EventDisplay/HardwareView.h"
#include "EventDisplay/PlotView.h"
#include "EventDisplay/XZYZProjectionsView.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "fhiclcpp/ParameterSet.h"
#include "nutools/EventDisplayBase/DisplayWindow.h"

namespace evd {

// The creators: a constructor that throws leaves nothing behind (new releases the memory) and
// its exception reaches the base that called the creator.
evdb::Canvas* mk_xzyzproj_canvas(TGMainFrame* mf) { return new XZYZProjectionsView(mf); }
evdb::Canvas* mk_hardware_canvas(TGMainFrame* mf) { return new HardwareView(mf); }
evdb::Canvas* mk_display3d_canvas(TGMainFrame* mf) { return new Display3DView(mf); }
evdb::Canvas* mk_plot_canvas(TGMainFrame* mf) { return new PlotView(mf); }

class EVD : public art::EDAnalyzer {
 public:
  explicit EVD(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) {}
  void beginJob() override {
    evdb::DisplayWindow::Register("XZ/YZ Projections", "XZ/YZ Projections", 840, 1260, mk_xzyzproj_canvas);
    evdb::DisplayWindow::Register("Hardware View", "Hardware View", 840, 1260, mk_hardware_canvas);
    evdb::DisplayWindow::Register("Display3D", "Display3D", 840, 1260, mk_display3d_canvas);
    evdb::DisplayWindow::Register("Plots View", "Plots View", 840, 1260, mk_plot_canvas);
    evdb::DisplayWindow::OpenWindow(0);
  }
  void analyze(const art::Event&) override {}
};

}  // namespace evd

DEFINE_ART_MODULE(evd::EVD)
