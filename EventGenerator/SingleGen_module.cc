// A particle gun: one generator record per event with one particle per entry of "PDG", each
// with its momentum, direction and position distributions. PDG 42 (the monopole) only with
// "MonopolePhysics" true.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/Simulation.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "CLHEP/Random/RandFlat.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "TDatabasePDG.h"
#include "TParticlePDG.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"

namespace evgen {

class SingleGen : public art::EDProducer {
public:
  explicit SingleGen(fhicl::ParameterSet const& pset);
  void produce(art::Event& evt) override;

private:
  enum Dist { kUniform = 0, kGaussian = 1 };
  /// Value of key `key` for particle i: lists of one entry apply to every particle.
  double At(const std::vector<double>& v, size_t i) const { return v.size() == 1 ? v[0] : v[i]; }
  double Draw(double mean, double sigma, int dist);

  std::vector<int> fPDG;
  std::vector<double> fMass;
  std::vector<double> fP0, fSigmaP, fX0, fY0, fZ0, fT0, fSigmaX, fSigmaY, fSigmaZ, fSigmaT;
  std::vector<double> fTheta0XZ, fTheta0YZ, fSigmaThetaXZ, fSigmaThetaYZ;  // degrees
  int fPDist, fPosDist, fTDist, fAngleDist;
  std::unique_ptr<CLHEP::RandFlat> fFlat;
  std::unique_ptr<CLHEP::RandGaussQ> fGauss;
};

SingleGen::SingleGen(fhicl::ParameterSet const& p)
    : fPDG(p.get<std::vector<int>>("PDG")),
      fP0(p.get<std::vector<double>>("P0")),
      fSigmaP(p.get<std::vector<double>>("SigmaP", {0})),
      fX0(p.get<std::vector<double>>("X0", {0})),
      fY0(p.get<std::vector<double>>("Y0", {0})),
      fZ0(p.get<std::vector<double>>("Z0", {0})),
      fT0(p.get<std::vector<double>>("T0", {0})),
      fSigmaX(p.get<std::vector<double>>("SigmaX", {0})),
      fSigmaY(p.get<std::vector<double>>("SigmaY", {0})),
      fSigmaZ(p.get<std::vector<double>>("SigmaZ", {0})),
      fSigmaT(p.get<std::vector<double>>("SigmaT", {0})),
      fTheta0XZ(p.get<std::vector<double>>("Theta0XZ", {0})),
      fTheta0YZ(p.get<std::vector<double>>("Theta0YZ", {0})),
      fSigmaThetaXZ(p.get<std::vector<double>>("SigmaThetaXZ", {0})),
      fSigmaThetaYZ(p.get<std::vector<double>>("SigmaThetaYZ", {0})),
      fPDist(p.get<int>("PDist", kUniform)),
      fPosDist(p.get<int>("PosDist", kUniform)),
      fTDist(p.get<int>("TDist", kUniform)),
      fAngleDist(p.get<int>("AngleDist", kUniform)) {
  if (fPDG.empty()) throw cet::exception("SingleGen") << "key \"PDG\" lists no particle\n";
  const std::pair<const char*, const std::vector<double>*> lists[] = {
      {"P0", &fP0},         {"SigmaP", &fSigmaP},         {"X0", &fX0},
      {"Y0", &fY0},         {"Z0", &fZ0},                 {"T0", &fT0},
      {"SigmaX", &fSigmaX}, {"SigmaY", &fSigmaY},         {"SigmaZ", &fSigmaZ},
      {"SigmaT", &fSigmaT}, {"Theta0XZ", &fTheta0XZ},     {"Theta0YZ", &fTheta0YZ},
      {"SigmaThetaXZ", &fSigmaThetaXZ}, {"SigmaThetaYZ", &fSigmaThetaYZ}};
  for (const auto& [key, v] : lists) {
    if (v->size() != 1 && v->size() != fPDG.size())
      throw cet::exception("SingleGen") << "key \"" << key << "\" needs 1 or " << fPDG.size() << " entries, not "
                                        << v->size() << "\n";
    for (double x : *v)
      if (!std::isfinite(x)) throw cet::exception("SingleGen") << "key \"" << key << "\" holds a non-finite value\n";
  }
  for (const auto& [key, d] : {std::pair<const char*, int>{"PDist", fPDist}, {"PosDist", fPosDist}, {"TDist", fTDist},
                               {"AngleDist", fAngleDist}})
    if (d != kUniform && d != kGaussian)
      throw cet::exception("SingleGen") << "key \"" << key << "\" must be 0 (uniform) or 1 (Gaussian), not " << d << "\n";
  const bool monopoles = p.get<bool>("MonopolePhysics", false);
  for (int pdg : fPDG) {
    if (std::abs(pdg) == 42) {
      if (!monopoles)
        throw cet::exception("SingleGen") << "PDG 42 (monopole) needs \"MonopolePhysics: true\" and the monopole physics\n";
      fMass.push_back(p.get<double>("MonopoleMass", 1.0e3));
      continue;
    }
    TParticlePDG* def = TDatabasePDG::Instance()->GetParticle(pdg);
    if (!def) throw cet::exception("SingleGen") << "key \"PDG\": particle code " << pdg << " is unknown\n";
    fMass.push_back(def->Mass());
  }
  CLHEP::HepRandomEngine& engine = createEngine(p.get<unsigned int>("Seed", sim::GetRandomNumberSeed()));
  fFlat = std::make_unique<CLHEP::RandFlat>(engine);
  fGauss = std::make_unique<CLHEP::RandGaussQ>(engine);
  produces<std::vector<simb::MCTruth>>();
}

double SingleGen::Draw(double mean, double sigma, int dist) {
  if (sigma == 0) return mean;
  return dist == kGaussian ? fGauss->fire(mean, sigma) : fFlat->fire(mean - sigma, mean + sigma);
}

void SingleGen::produce(art::Event& evt) {
  simb::MCTruth truth;
  truth.SetOrigin(simb::kSingleParticle);
  for (size_t i = 0; i < fPDG.size(); ++i) {
    const double p = std::abs(Draw(At(fP0, i), At(fSigmaP, i), fPDist));
    const double txz = Draw(At(fTheta0XZ, i), At(fSigmaThetaXZ, i), fAngleDist) * M_PI / 180;
    const double tyz = Draw(At(fTheta0YZ, i), At(fSigmaThetaYZ, i), fAngleDist) * M_PI / 180;
    // Direction from the angles in the xz and yz planes measured from +z.
    TVector3 dir(std::tan(txz), std::tan(tyz), 1.0);
    if (std::abs(txz) > M_PI / 2 || std::abs(tyz) > M_PI / 2) dir.SetZ(-1.0);
    dir = dir.Unit();
    const TLorentzVector pos(Draw(At(fX0, i), At(fSigmaX, i), fPosDist), Draw(At(fY0, i), At(fSigmaY, i), fPosDist),
                             Draw(At(fZ0, i), At(fSigmaZ, i), fPosDist), Draw(At(fT0, i), At(fSigmaT, i), fTDist));
    const double m = fMass[i];
    simb::MCParticle part(static_cast<int>(i), fPDG[i], "primary", -1, m, 1);
    part.AddTrajectoryPoint(pos, TLorentzVector(dir * p, std::sqrt(p * p + m * m)));
    truth.Add(part);
  }
  auto out = std::make_unique<std::vector<simb::MCTruth>>();
  out->push_back(std::move(truth));
  evt.put(std::move(out));
}

}  // namespace evgen

DEFINE_ART_MODULE(evgen::SingleGen)
