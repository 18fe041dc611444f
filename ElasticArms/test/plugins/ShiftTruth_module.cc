// Test producer: the generator records copied with each neutrino's interaction point moved by
// "Shift" [dx, dy, dz] (cm), so a truth comparison sees a fit that far off.
#include <memory>
#include <string>
#include <vector>

#include "TLorentzVector.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace earmstest {

class ShiftTruth : public art::EDProducer {
public:
  explicit ShiftTruth(const fhicl::ParameterSet& p)
    : fLabel(p.get<std::string>("GeneratorLabel", "generator")), fShift(p.get<std::vector<double>>("Shift"))
  {
    produces<std::vector<simb::MCTruth>>();
  }

  void produce(art::Event& evt) override
  {
    auto out = std::make_unique<std::vector<simb::MCTruth>>(*evt.getValidHandle<std::vector<simb::MCTruth>>(fLabel));
    for (simb::MCTruth& t : *out) {
      if (!t.NeutrinoSet()) continue;
      simb::MCParticle nu = t.GetNeutrino().Nu();
      simb::MCParticle moved(nu.TrackId(), nu.PdgCode(), nu.Process(), nu.Mother(), nu.Mass(), nu.StatusCode());
      for (unsigned int k = 0; k < nu.NumberTrajectoryPoints(); ++k) {
        TLorentzVector x = nu.Position(k);
        x.SetXYZT(x.X() + fShift.at(0), x.Y() + fShift.at(1), x.Z() + fShift.at(2), x.T());
        moved.AddTrajectoryPoint(x, nu.Momentum(k));
      }
      for (simb::MCParticle& p : t.fPartList)
        if (p.StatusCode() == 0) p = moved;
      const simb::MCNeutrino& n = t.GetNeutrino();
      t.SetNeutrino(n.CCNC(), n.Mode(), n.InteractionType(), n.Target(), n.HitNuc(), n.HitQuark(), n.W(), n.X(), n.Y(),
                    n.QSqr());
    }
    evt.put(std::move(out));
  }

private:
  std::string fLabel;
  std::vector<double> fShift;
};

}  // namespace earmstest

DEFINE_ART_MODULE(earmstest::ShiftTruth)
