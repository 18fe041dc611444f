// The drawers' test harness: the fixture chain (with "daq" digits) and the display's services
// in an in-process job, pads to draw views into, and look-ups in scene dumps.
#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "TCanvas.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"
#include "TView3D.h"

namespace evdtest {

/// Services of every display job; `geometry` names a prolog entry of Geometry/geometry.fcl.
inline std::string Services(const std::string& geometry = "standard_geometry_tiny", const std::string& extra = "")
{
  return R"(#include "Geometry/geometry.fcl"
#include "SimFixtures/simfixtures.fcl"
process_name: EVD
services: { Geometry: @local::)" +
         geometry + R"( CMap: {} BadChanList: {} BackTracker: {}
  RawDrawingOptions: {} RecoDrawingOptions: {} SimulationDrawingOptions: {} GeometryDrawingOptions: {}
  PlotDrawingOptions: {} SliceNavigator: {} )" +
         extra + "}\n";
}

/// The fixture chain plus raw digits and the back-tracking rebuild; `extra` adds FHiCL lines.
inline std::string FixtureJob(int events, const std::string& geometry = "standard_geometry_tiny",
                              const std::string& extra = "", const std::string& moreProducers = "",
                              const std::string& morePath = "")
{
  return Services(geometry) + "source: { module_type: EmptyEvent maxEvents: " + std::to_string(events) +
         R"( firstRun: 1 }
physics: {
  producers: { @table::simfix_chain daq: @local::simfix_digits rebuild: { module_type: BackTrackerRebuild } )" +
         moreProducers + R"( }
  p: [ @sequence::simfix_path, daq, rebuild )" +
         morePath + R"( ]
  trigger_paths: [p]
}
)" + extra;
}

/// A job of one empty event (services only).
inline std::string EmptyJob(const std::string& geometry = "standard_geometry_tiny", const std::string& extra = "")
{
  return Services(geometry, extra) + "source: { module_type: EmptyEvent maxEvents: 1 firstRun: 1 }\nphysics: {}\n";
}

inline void RunJob(const std::string& config, const std::function<void(const art::Event&)>& onEvent)
{
  art::test::TestJob job(config);
  job.onEvent(onEvent);
  job.run();
}

/// Draws a view into a fresh 800 x 600 canvas over [x1, x2] x [y1, y2] and dumps the scene.
template <class View>
std::string Scene(View& view, double x1 = -1e4, double y1 = -1e4, double x2 = 1e4, double y2 = 1e4,
                  TView3D* view3d = nullptr)
{
  TCanvas canvas("evd_scene", "", 800, 600);
  canvas.Range(x1, y1, x2, y2);
  canvas.SetView(view3d);
  view.Draw();
  std::string out = canvas.SceneJSON();
  canvas.SetView(nullptr);
  canvas.Clear();
  return out;
}

/// The scene's primitives of `type` that contain every one of `parts`.
inline std::vector<std::string> Prims(const std::string& scene, const std::string& type,
                                      const std::vector<std::string>& parts = {})
{
  // Objects nested one deep; strings (which may hold braces) taken whole.
  static const std::regex prim(
      R"(\{"type":"[A-Za-z0-9]+"(?:[^{}"]|"(?:[^"\\]|\\.)*"|\{(?:[^{}"]|"(?:[^"\\]|\\.)*")*\})*\})");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(scene.begin(), scene.end(), prim); it != std::sregex_iterator(); ++it) {
    const std::string p = it->str();
    if (p.rfind("{\"type\":\"" + type + "\"", 0) != 0) continue;
    bool all = true;
    for (const std::string& part : parts) all = all && p.find(part) != std::string::npos;
    if (all) out.push_back(p);
  }
  return out;
}

}  // namespace evdtest
