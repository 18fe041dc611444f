// Particle-dependent views of the engine's tables: which species' table stands for a particle
// and how it is scaled, the continuous-loss helpers, and the hadronic rates per material.
#pragma once

#include "g4lite/EmTables.hh"
#include "g4lite/ParticleKind.hh"

class G4Material;
class G4ParticleDefinition;
class G4Track;

namespace g4lite {

/// A particle uses the table of `species` at kinetic energy T / massRatio, with stopping
/// power z2 * S and range massRatio / z2 * R (exact for the tabulated particles).
struct Scaling {
  Species species;
  double massRatio;
  double z2;
};
Scaling ScalingOf(const G4ParticleDefinition* def, double mass, double charge);
double ScaledDEDX(const MaterialTables& t, const Scaling& s, double T);
double ScaledRange(const MaterialTables& t, const Scaling& s, double T);
double ScaledEnergyFromRange(const MaterialTables& t, const Scaling& s, double range);
double ScaledCSDARange(const MaterialTables& t, const Scaling& s, double T);
double ScaledEnergyFromCSDARange(const MaterialTables& t, const Scaling& s, double range);

struct PhysicsView {
  bool charged;        // continuous energy loss and scattering apply
  double range;        // residual range (mm) in the current material
  const char* ioniName;  // "eIoni", "muIoni", "hIoni", "ionIoni"
  Scaling scaling;
};
PhysicsView View(const G4Track* track, const MaterialTables& tables);
/// Mean continuous loss over a step of length s (mm) from kinetic energy T with residual range.
double MeanLoss(const Scaling& scaling, const MaterialTables& tables, double T, double s, double range);
/// Maximum step of charged particles in `m` (mm; DBL_MAX when unlimited).
double MaxStepIn(const G4Material* m);
/// True when the particle has an at-rest process (decay, absorption, annihilation).
bool HasAtRestProcess(const G4ParticleDefinition* def);

/// Macroscopic hadronic rates (per mm).
double InelasticRate(const G4Material* m, HadClass had, double T);
double NeutronElasticRate(const G4Material* m, double T);
double NeutronCaptureRate(const G4Material* m, double T);
/// Elastic cross section of a neutron of kinetic energy T on (Z, A), per atom (mm2).
double NeutronElasticCrossSection(double Z, double A, double T);
/// Capture cross section at kinetic energy T (1/v from the thermal value), and the energy of
/// the capture gamma (MeV).
double NeutronCaptureCrossSection(double Z, double A, double T);
double CaptureGammaEnergy(double Z, double A);

}  // namespace g4lite
