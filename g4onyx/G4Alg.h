// The transport driver: sets Geant4 up through g4b::G4Helper (GDML of the loaded geometry,
// physics list by name, the macro found on FW_SEARCH_PATH), installs the particle-list and
// deposit actions and the configured further actions, applies lifetime overrides, and
// transports interactions one at a time, keeping track ids unique across an event's interactions.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace g4b {
class G4Helper;
}

namespace g4ox {

class FLSHitListAction;
class ParticleListAction;

class G4Alg {
public:
  /// Row per generator collection, entry per interaction: [start, end) in the particle vector.
  using IndexTable = std::vector<std::vector<std::pair<size_t, size_t>>>;

  explicit G4Alg(fhicl::ParameterSet const& pset);
  virtual ~G4Alg();
  G4Alg(const G4Alg&) = delete;
  G4Alg& operator=(const G4Alg&) = delete;

  void RunGeant(std::vector<art::Handle<std::vector<simb::MCTruth>>>& mclists, std::vector<sim::FLSHitList>& flslists,
                std::vector<sim::Particle>& particlelist, IndexTable& particleListIndices);
  void RunGeant(art::Ptr<simb::MCTruth> mctruth, std::vector<sim::FLSHitList>& flslists,
                std::vector<sim::Particle>& particlelist, int trackIDOffset = 0);
  void RunGeant(const simb::MCTruth* mctruth, std::vector<sim::FLSHitList>& flslists,
                std::vector<sim::Particle>& particlelist, int trackIDOffset = 0);

  /// The same over plain collections (tests and programs without handles).
  void RunGeant(const std::vector<const std::vector<simb::MCTruth>*>& mclists, std::vector<sim::FLSHitList>& flslists,
                std::vector<sim::Particle>& particlelist, IndexTable& particleListIndices);

  const std::string& MacroPath() const { return fG4MacroPath; }
  const std::string& GDMLFile() const { return fGDMLFile; }

private:
  void ConfigUserActionManager(const std::vector<std::string>& names, fhicl::ParameterSet const& pset);
  void OverridePDGLifetimes();
  ParticleListAction* PLA() const;
  FLSHitListAction* FLS() const;

  std::unique_ptr<g4b::G4Helper> fG4Help;
  std::string fG4MacroPath;
  std::string fGDMLFile;
  std::string fG4PhysListName;
  double fEnergyThresh;
  bool fManyParticles;
  bool fSparseTrajectories;
  bool fIsRockVetoUsed;
  bool fSlimSimParticles;
  std::string fGenModuleLabel;
  int fPlaIndex = 0;
  int fFlsIndex = 0;
  std::vector<std::string> fUserActions;
  std::vector<int> fOverrideLifetimePDG;
  std::vector<double> fOverrideLifetimeNS;
};

}  // namespace g4ox
