// Sea-level cosmic muons from a horizontal plane above the detector: a Poisson number per event
// from the flux through the plane and the time window, times uniform over the window.
#include <cmath>
#include <memory>
#include <vector>

#include "EventGenerator/func/CosmicMuons.h"
#include "Geometry/Geometry.h"
#include "Simulation/Simulation.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "CLHEP/Random/RandFlat.h"
#include "CLHEP/Random/RandPoissonQ.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace evgen {

class CosmicsGen : public art::EDProducer {
public:
  explicit CosmicsGen(fhicl::ParameterSet const& pset);
  void produce(art::Event& evt) override;
  /// Mean number of muons per event.
  double MeanMuons() const { return fMean; }

private:
  CosmicSpectrum fSpectrum;
  double fTimeOffset, fTimeWindow;  // ns
  double fPlaneY, fX0, fX1, fZ0, fZ1;  // cm
  double fMean = 0;
  CLHEP::HepRandomEngine* fEngine = nullptr;
};

CosmicsGen::CosmicsGen(fhicl::ParameterSet const& p)
    : fTimeOffset(p.get<double>("TimeOffset", 0)), fTimeWindow(p.get<double>("TimeWindow", 500000)) {
  fSpectrum.eMin = p.get<double>("EMin", 1.0);
  fSpectrum.eMax = p.get<double>("EMax", 1000.0);
  fSpectrum.chargeRatio = p.get<double>("MuPlusMuMinusRatio", 1.27);
  const double flux = p.get<double>("Flux", 1.0);  // per cm2 per minute through a horizontal surface
  if (!(fSpectrum.eMin > 0) || !(fSpectrum.eMax > fSpectrum.eMin))
    throw cet::exception("CosmicsGen") << "keys \"EMin\" and \"EMax\" need 0 < EMin < EMax (GeV)\n";
  if (!(fSpectrum.chargeRatio > 0)) throw cet::exception("CosmicsGen") << "key \"MuPlusMuMinusRatio\" must be positive\n";
  if (!(flux >= 0) || !(fTimeWindow >= 0) || !std::isfinite(flux + fTimeWindow + fTimeOffset))
    throw cet::exception("CosmicsGen") << "keys \"Flux\" and \"TimeWindow\" must be zero or positive and finite\n";
  // The plane: given, or the detector's top face with "PlaneMargin" (cm) around it.
  if (p.has_key("PlaneY")) {
    fPlaneY = p.get<double>("PlaneY");
    fX0 = p.get<double>("PlaneXMin");
    fX1 = p.get<double>("PlaneXMax");
    fZ0 = p.get<double>("PlaneZMin");
    fZ1 = p.get<double>("PlaneZMax");
  } else {
    art::ServiceHandle<geo::Geometry> geom;
    const double margin = p.get<double>("PlaneMargin", 0);
    fPlaneY = geom->DetHalfHeight() + p.get<double>("PlaneHeight", 1.0);
    fX0 = -geom->DetHalfWidth() - margin;
    fX1 = geom->DetHalfWidth() + margin;
    fZ0 = -margin;
    fZ1 = geom->DetLength() + margin;
  }
  if (!(fX1 > fX0) || !(fZ1 > fZ0)) throw cet::exception("CosmicsGen") << "the muon plane has no area\n";
  fMean = flux / 60.0 * (fX1 - fX0) * (fZ1 - fZ0) * fTimeWindow * 1e-9;
  fEngine = &createEngine(p.get<unsigned int>("Seed", sim::GetRandomNumberSeed()));
  produces<std::vector<simb::MCTruth>>();
}

void CosmicsGen::produce(art::Event& evt) {
  simb::MCTruth truth;
  truth.SetOrigin(simb::kCosmicRay);
  const long n = CLHEP::RandPoissonQ::shoot(fEngine, fMean);
  for (long i = 0; i < n; ++i) {
    const CosmicMuon mu = fSpectrum.Draw(*fEngine);
    const double m = 0.1056583755;
    const double p = std::sqrt(std::max(mu.energy * mu.energy - m * m, 0.0));
    const TLorentzVector pos(fX0 + fEngine->flat() * (fX1 - fX0), fPlaneY, fZ0 + fEngine->flat() * (fZ1 - fZ0),
                             fTimeOffset + fEngine->flat() * fTimeWindow);
    simb::MCParticle part(static_cast<int>(i), mu.pdg, "primary", -1, m, 1);
    part.AddTrajectoryPoint(pos, TLorentzVector(mu.direction * p, std::sqrt(p * p + m * m)));
    truth.Add(part);
  }
  auto out = std::make_unique<std::vector<simb::MCTruth>>();
  out->push_back(std::move(truth));
  evt.put(std::move(out));
}

}  // namespace evgen

DEFINE_ART_MODULE(evgen::CosmicsGen)
