// Test-only deposits of minimum-ionising crossings: in every "PlaneStride"-th plane, one cell per
// entry of "Distances" (cm from the readout end of the cell) receives a crossing of "EnergyGeV"
// across the cell's width at that distance, at a time that grows with the cell. The track id is
// 1 + the distance's index, so a check can tell the distance of every photon signal.
#include <memory>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace rsimtest {

class MuonDeposits : public art::EDProducer {
public:
  explicit MuonDeposits(const fhicl::ParameterSet& p)
    : fDistances(p.get<std::vector<double>>("Distances")),
      fPlaneStride(p.get<int>("PlaneStride")),
      fEnergy(p.get<double>("EnergyGeV"))
  {
    produces<std::vector<sim::FLSHitList>>();
  }

  void produce(art::Event& evt) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    const unsigned nd = fDistances.size();
    for (unsigned p = 0; p < geom->NPlanes(); p += fPlaneStride) {
      const geo::PlaneGeo* plane = geom->Plane(p);
      const unsigned ncells = plane->Ncells();
      for (unsigned i = 0; i < nd; ++i) {
        const unsigned c = (i * (ncells / nd) + p + evt.event()) % ncells;
        const geo::CellGeo* cell = plane->Cell(c);
        const double H = cell->HalfL();
        double z = H - fDistances[i];
        if (z < -H + 1) z = -H + 1;
        const double t = 20000 + 37.0 * (p * nd + i) + 1000 * evt.event();
        sim::FLSHit h;
        h.SetPlane(p);
        h.SetCell(c);
        h.SetCellUniqueId(cell->Id());
        h.SetTrackId(1 + i);
        h.SetPDG(13);
        h.AddPos(static_cast<float>(-cell->HalfW()), 0, static_cast<float>(z), t, 1.f);
        h.AddPos(static_cast<float>(cell->HalfW()), 0, static_cast<float>(z), t + 0.2, 1.f);
        h.AddEdep(static_cast<float>(fEnergy));
        h.AddEdepBirks(static_cast<float>(fEnergy));
        (*lists)[0].fHits.push_back(h);
      }
    }
    evt.put(std::move(lists));
  }

private:
  std::vector<double> fDistances;
  int fPlaneStride;
  double fEnergy;
};

}  // namespace rsimtest

DEFINE_ART_MODULE(rsimtest::MuonDeposits)
