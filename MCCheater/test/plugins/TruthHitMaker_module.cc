// Test producer: one cell hit per cell with photon signals of "SignalLabel", in (plane, cell)
// order, at the cell's earliest signal time, with its photo-electrons and the plane's view.
// Cheater jobs use it where the hit maker's calibration is beside the point.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Geometry/Geometry.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace cheattest {

class TruthHitMaker : public art::EDProducer {
public:
  explicit TruthHitMaker(const fhicl::ParameterSet& pset)
    : fSignalLabel(pset.get<std::string>("SignalLabel", "photrans"))
  {
    produces<std::vector<rb::CellHit>>();
  }

  void produce(art::Event& evt) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    std::map<std::pair<int, int>, std::pair<double, int>> cells;  // earliest time, photo-electrons
    for (const sim::PhotonSignal& s : *evt.getValidHandle<std::vector<sim::PhotonSignal>>(fSignalLabel)) {
      auto [it, added] = cells.try_emplace({s.Plane(), s.Cell()}, s.TimeMean(), 0);
      it->second.first = std::min(it->second.first, s.TimeMean());
      it->second.second += s.NPhoton();
    }
    auto out = std::make_unique<std::vector<rb::CellHit>>();
    for (const auto& [pc, tp] : cells) {
      rb::CellHit h;
      h.SetPlane(static_cast<unsigned short>(pc.first));
      h.SetCell(static_cast<unsigned short>(pc.second));
      h.SetView(geom->Plane(pc.first)->View());
      h.SetTNS(static_cast<float>(tp.first), true);
      h.SetPE(static_cast<float>(tp.second));
      out->push_back(h);
    }
    evt.put(std::move(out));
  }

private:
  std::string fSignalLabel;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::TruthHitMaker)
