// Test producer: one photon signal per deposit of the "DepositLabel" lists, in the deposit's
// cell, at its entry time, with max(1, round("PEPerGeV" x energy)) photo-electrons.
// "OrphanSignals: [[plane, cell, track, ns], ...]" adds signals in cells of the caller's choice
// (a cell without deposits makes an inconsistent event).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace cheattest {

class TruthSignalMaker : public art::EDProducer {
public:
  explicit TruthSignalMaker(const fhicl::ParameterSet& pset)
    : fDepositLabel(pset.get<std::string>("DepositLabel", "geantgen")),
      fPEPerGeV(pset.get<double>("PEPerGeV", 2000)),
      fOrphans(pset.get<std::vector<std::vector<double>>>("OrphanSignals", {}))
  {
    produces<std::vector<sim::PhotonSignal>>();
  }

  void produce(art::Event& evt) override
  {
    auto out = std::make_unique<std::vector<sim::PhotonSignal>>();
    for (const sim::FLSHitList& list : *evt.getValidHandle<std::vector<sim::FLSHitList>>(fDepositLabel)) {
      for (const sim::FLSHit& f : list.fHits) {
        sim::PhotonSignal s(f.GetEntryT(), std::max(1, static_cast<int>(std::lround(fPEPerGeV * f.GetEdep()))));
        s.SetPlaneCell(f.GetPlaneID(), f.GetCellID());
        s.SetTrackId(f.GetTrackID());
        s.SetPoissonLambda(fPEPerGeV * f.GetEdep());
        out->push_back(s);
      }
    }
    for (const auto& o : fOrphans) {
      sim::PhotonSignal s(o.at(3), 50);
      s.SetPlaneCell(static_cast<int>(o.at(0)), static_cast<int>(o.at(1)));
      s.SetTrackId(static_cast<int>(o.at(2)));
      out->push_back(s);
    }
    evt.put(std::move(out));
  }

private:
  std::string fDepositLabel;
  double fPEPerGeV;
  std::vector<std::vector<double>> fOrphans;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::TruthSignalMaker)
