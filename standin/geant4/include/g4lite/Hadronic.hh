// Cross sections of the engine's hadronic models (per atom, CLHEP units: mm2).
#pragma once

#include "g4lite/ParticleKind.hh"

namespace g4lite {

/// High-energy inelastic cross section of a hadron of class `had` on the nucleus (Z, A):
/// nucleons 38.7 mb A^0.72 (32.2 mb on hydrogen), pions 0.80 and kaons 0.70 of it (on
/// hydrogen 21 and 18 mb), fitted to the nuclear interaction lengths of the Review of
/// Particle Physics.
double InelasticCrossSection(HadClass had, double Z, double A);
/// Fraction of the high-energy inelastic cross section at kinetic energy T (MeV units):
/// 0 below 10 MeV, rising linearly to 1 at 50 MeV.
double InelasticEnergyFactor(double T);

}  // namespace g4lite
