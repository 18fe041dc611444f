// G4VEnergyLossProcess: a continuous energy-loss process of a registered particle: the mean
// loss over each step (no fluctuations) from the process's stopping power, with the step
// limited so that one step loses at most 20 % of the kinetic energy.
#pragma once

#include <vector>

#include "G4SystemOfUnits.hh"
#include "G4VProcess.hh"

class G4Region;

/// The change an energy-loss process proposes: the kinetic energy after the step and the deposit.
class G4ParticleChangeForLoss : public G4VParticleChange {
 public:
  void ProposeEnergy(G4double e) { fEnergy = e; }
  G4double GetProposedKineticEnergy() const { return fEnergy; }
  G4Step* UpdateStepForAlongStep(G4Step* step) override;

 private:
  G4double fEnergy = 0;
};
class G4VEmFluctuationModel;
class G4VEmModel;

class G4VEnergyLossProcess : public G4VProcess {
 public:
  explicit G4VEnergyLossProcess(const G4String& name, G4ProcessType type = fElectromagnetic) : G4VProcess(name, type) {}
  void SetDEDXBinning(G4int n) { fBins = n; }
  G4int GetDEDXBinning() const { return fBins; }
  void SetMinKinEnergy(G4double e) { fMinKinEnergy = e; }
  G4double MinKinEnergy() const { return fMinKinEnergy; }
  void SetMaxKinEnergy(G4double e) { fMaxKinEnergy = e; }
  G4double MaxKinEnergy() const { return fMaxKinEnergy; }
  void AddEmModel(G4int order, G4VEmModel* model, G4VEmFluctuationModel* fluc = nullptr, const G4Region* region = nullptr);
  G4VEmModel* EmModel(G4int index = 0) const { return index < static_cast<G4int>(fModels.size()) ? fModels[static_cast<size_t>(index)] : nullptr; }
  G4VEmFluctuationModel* FluctModel() const { return fFluct; }

  /// Stopping power (MeV/mm) at kinetic energy T of the track's particle in its material.
  virtual G4double StoppingPower(const G4Track& track, G4double T) const = 0;
  G4double AlongStepGetPhysicalInteractionLength(const G4Track& track, G4double previousStepSize, G4double currentMinimumStep,
                                                 G4double& proposedSafety, G4GPILSelection* selection) override;
  G4VParticleChange* AlongStepDoIt(const G4Track& track, const G4Step& step) override;

 private:
  G4int fBins = 84;
  G4double fMinKinEnergy = 0.1 * CLHEP::keV, fMaxKinEnergy = 100 * CLHEP::TeV;
  std::vector<G4VEmModel*> fModels;
  G4VEmFluctuationModel* fFluct = nullptr;
  G4ParticleChangeForLoss fChange;
};
