// A particle tracked by the transport stage, stored in the event as std::vector<sim::Particle>.
#pragma once

#include <string>
#include <utility>

#include "nusimdata/SimulationBase/MCParticle.h"

namespace sim {

class Particle : public simb::MCParticle {
public:
  static const int s_uninitialized = -2147483647 - 1;

  Particle() = default;
  Particle(const Particle&) = default;
  Particle& operator=(const Particle&) = default;
  Particle(Particle&&) = default;
  Particle& operator=(Particle&&) = default;
  /// Passes its arguments to the simb::MCParticle constructor of the same shape.
  Particle(int trackId, int pdg, std::string process, int mother = -1,
           double mass = simb::MCParticle::s_uninitialized, int status = 1)
    : simb::MCParticle(trackId, pdg, std::move(process), mother, mass, status)
  {
  }
  ~Particle() override = default;
};

}  // namespace sim
