// Particle slimming of one transported interaction: keeps the particles tied to deposits (their
// own id or an ancestor's among the deposit track ids), the whole ancestry of every kept particle
// and every primary (mother 0); daughters are cut to the kept ones. The particles must have
// unique ids with every mother before its daughters (Geant4's numbering); a mother id that names
// no particle ends an ancestor walk.
#pragma once

#include <set>
#include <vector>

#include "Simulation/Particle.h"

namespace g4ox {

/// The kept particles in ascending track id, rebuilt with daughters restricted to kept ids.
std::vector<sim::Particle> SlimParticles(const std::vector<sim::Particle>& particles, const std::set<int>& depositIds);

/// The same by literal whole-list scans per ancestor step (the reference of the fast form; each
/// walk bounded by the list size).
std::vector<sim::Particle> SlimParticlesByScan(const std::vector<sim::Particle>& particles,
                                               const std::set<int>& depositIds);

}  // namespace g4ox
