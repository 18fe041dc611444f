// evd::SimulationDrawer: the simulated truth: the generator's interaction summary line, the
// particle tree in the log, momentum vectors, trajectories and energy deposits (2-D and 3-D),
// the deposits' extents for the pads' zoom, and the particles the truth view highlights.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"

namespace art {
class Event;
}
namespace evdb {
class View2D;
class View3D;
}  // namespace evdb
namespace simb {
class MCTruth;
}
namespace sim {
class FLSHitList;
class Particle;
}  // namespace sim

namespace evd {

class SimulationDrawer {
public:
  SimulationDrawer() = default;

  void MCTruthShortText(const art::Event& evt, evdb::View2D* view);
  void MCTruthLongText(const art::Event& evt, evdb::View2D* view);
  void MCTruthVectors2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void MCTruthVectors3D(const art::Event& evt, evdb::View3D* view);
  void MCTruthTrajectories2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void MCTruthTrajectories3D(const art::Event& evt, evdb::View3D* view);
  void MCTruthTrajectoriesAnyD(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview, evdb::View3D* view);
  void FLSHit2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void FLSHit3D(const art::Event& evt, evdb::View3D* view);
  void HiLite(int trkId, bool dohilite = true);
  void GetLimits(const art::Event* evt, double& xmin, double& xmax, double& ymin, double& ymax, double& zmin,
                 double& zmax, const std::set<geo::OfflineChan>& hmap);
  void GetTimeLimits(const art::Event* evt, double& tmin, double& tmax);
  int GetMCTruth(const art::Event& evt, std::vector<simb::MCTruth>& mctruth);
  int GetFLSHits(const art::Event& evt, const char* label, std::vector<sim::FLSHitList>& hits);
  std::string ShortInteractionSuffix(int type) const;
  void PrintParticleAndOffspring(std::stringstream& text, const sim::Particle* p, std::string prefix, int depth) const;

  /// The particle tree as MCTruthLongText logs it (without the option test).
  std::string ParticleTree() const;

  std::map<int, bool> fHighlite;

private:
  bool Highlighted(int trkId) const;
};

}  // namespace evd
