// Birks' law and the energy-loss extrapolator.
#include <cfloat>
#include <cmath>

#include "G4EmSaturation.hh"
#include "G4EnergyLossForExtrapolator.hh"
#include "G4IonisParamMat.hh"
#include "G4Material.hh"
#include "G4ParticleDefinition.hh"
#include "G4Step.hh"
#include "G4SystemOfUnits.hh"
#include "g4lite/EmTables.hh"
#include "g4lite/Physics.hh"

G4double G4EmSaturation::Visible(G4double edep, G4double length, G4bool charged, G4double kB, G4double electronRange) {
  if (edep <= 0 || kB <= 0) return std::max(0.0, edep);
  const double L = charged && length > 0 ? length : electronRange;
  if (!(L > 0)) return edep;
  return std::min(edep, edep / (1 + kB * edep / L));
}

G4double G4EmSaturation::VisibleEnergyDeposition(const G4Step* step) const {
  const double edep = step->GetTotalEnergyDeposit();
  const G4Material* m = step->GetPreStepPoint()->GetMaterial();
  if (edep <= 0 || !m) return std::max(0.0, edep);
  const double kB = m->GetIonisation()->GetBirksConstant();
  if (kB <= 0) return edep;
  const bool charged = step->GetPreStepPoint()->GetCharge() != 0;
  const double length = step->GetStepLength();
  const double range = charged && length > 0 ? 0.0 : g4lite::ElectronRange(m, edep);
  return Visible(edep, length, charged, kB, range);
}

G4double G4EnergyLossForExtrapolator::ComputeRange(G4double T, const G4ParticleDefinition* p, const G4Material* m) {
  if (!p || !m || p->GetPDGCharge() == 0) return DBL_MAX;
  const g4lite::Scaling s = g4lite::ScalingOf(p, p->GetPDGMass(), p->GetPDGCharge() / eplus);
  return g4lite::ScaledCSDARange(g4lite::TablesFor(m), s, T);
}

G4double G4EnergyLossForExtrapolator::EnergyAfterStep(G4double T, G4double step, const G4Material* m,
                                                      const G4ParticleDefinition* p) {
  if (!p || !m || T <= 0) return 0.0;
  if (p->GetPDGCharge() == 0 || step <= 0) return T;
  const g4lite::Scaling s = g4lite::ScalingOf(p, p->GetPDGMass(), p->GetPDGCharge() / eplus);
  const g4lite::MaterialTables& t = g4lite::TablesFor(m);
  const double range = g4lite::ScaledCSDARange(t, s, T);
  if (range <= step) return 0.0;
  return g4lite::ScaledEnergyFromCSDARange(t, s, range - step);
}

G4double G4EnergyLossForExtrapolator::EnergyDissipated(G4double T, G4double step, const G4Material* m,
                                                       const G4ParticleDefinition* p) {
  return T - EnergyAfterStep(T, step, m, p);
}

G4double G4EnergyLossForExtrapolator::TrueStepLength(G4double T, G4double, const G4Material* m,
                                                     const G4ParticleDefinition* p) {
  return ComputeRange(T, p, m);
}
