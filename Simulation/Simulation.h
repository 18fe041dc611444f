// Track-id constants of the simulation and the seed draw of modules without a configured seed.
#pragma once

namespace sim {

/// Track id of the hits that noise made.
const int kNoiseId = 1234567890;
/// Track id meaning "no particle".
const int kNoParticleId = -999;

/// Installs a new ROOT TRandom3 (seed argument 0: ROOT picks the seed) as gRandom and returns its
/// Integer(900000000), a value in [0, 900000000). The generators it replaced stay alive until the
/// process ends, so a caller that kept a pointer to one still holds a valid generator.
unsigned int GetRandomNumberSeed();

}  // namespace sim
