// Vertex evaluation: once per event, the first vertex of a collection against the start of the
// event's lowest-id true proton (the origin when there is none), as the "displacement" ntuple.
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Vertex.h"
#include "TNtuple.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace ve {

class VertexEva : public art::EDAnalyzer {
public:
  explicit VertexEva(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) { reconfigure(pset); }

  void reconfigure(const fhicl::ParameterSet& p) { fVertexInput = p.get<std::string>("VertexInput"); }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    displacement = tfs->make<TNtuple>("displacement", "delta", "deltaX:deltaY:deltaZ:deltaT");
  }

  void analyze(const art::Event& evt) override
  {
    double x0 = 0, y0 = 0, z0 = 0, t0 = 0;
    const sim::ParticleNavigator& nav = art::ServiceHandle<cheat::BackTracker>()->ParticleNavigator();
    for (const auto& [id, p] : nav) {
      if (p->PdgCode() != 2212 || p->NumberTrajectoryPoints() == 0) continue;
      t0 = p->T(0);
      x0 = p->Vx(0);
      y0 = p->Vy(0);
      z0 = p->Vz(0);
      break;
    }
    auto vertices = evt.getValidHandle<std::vector<rb::Vertex>>(fVertexInput);
    // An event without vertices has nothing to compare: no entry.
    if (vertices->empty()) return;
    const rb::Vertex& v = vertices->front();
    displacement->Fill(v.GetX() - x0, v.GetY() - y0, v.GetZ() - z0, v.GetT() - t0);
  }

private:
  std::string fVertexInput;
  TNtuple* displacement = nullptr;
};

}  // namespace ve

DEFINE_ART_MODULE(ve::VertexEva)
