// Simulated-event fixture, photon-transport stage: one photon signal per deposit with
// PE = edep x "PEPerGeV" (rounded) at the time the particle enters the cell. The default scale is
// the flat calibrator's, so a fixture hit's calibrated energy equals its deposit.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class StraightPhotons : public art::EDProducer {
public:
  explicit StraightPhotons(const fhicl::ParameterSet& p)
    : fDepositLabel(p.get<std::string>("DepositLabel", "geantgen")), fPEPerGeV(p.get<double>("PEPerGeV", 2000))
  {
    if (!(fPEPerGeV > 0)) throw cet::exception("Configuration") << "StraightPhotons: \"PEPerGeV\" must be positive\n";
    produces<std::vector<sim::PhotonSignal>>();
  }

  void produce(art::Event& evt) override
  {
    auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fDepositLabel);
    auto signals = std::make_unique<std::vector<sim::PhotonSignal>>();
    for (const sim::FLSHitList& list : *lists)
      for (const sim::FLSHit& f : list.fHits) {
        sim::PhotonSignal s(f.GetEntryT(), static_cast<int>(std::lround(f.GetEdep() * fPEPerGeV)));
        s.SetPlaneCell(f.GetPlaneID(), f.GetCellID());
        s.SetTrackId(f.GetTrackID());
        signals->push_back(s);
      }
    evt.put(std::move(signals));
  }

private:
  std::string fDepositLabel;
  double fPEPerGeV;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightPhotons)
