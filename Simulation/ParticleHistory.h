// The ancestry of one particle, oldest ancestor found first, the particle itself last.
#pragma once

#include <deque>
#include <iosfwd>

#include "Simulation/Particle.h"

namespace sim {

class ParticleNavigator;

class ParticleHistory : public std::deque<const sim::Particle*> {
public:
  /// Walks from `trackID` through the mothers until a primary or a track `nav` does not hold; a
  /// track it does not hold gives an empty history. `nav` is not owned and must outlive the history.
  ParticleHistory(const sim::ParticleNavigator* nav, int trackID);
  virtual ~ParticleHistory() = default;

  int EndParticleID() const { return m_trackID; }
  const sim::ParticleNavigator* ParticleNavigator() const { return m_particleNav; }
  /// Writes the history to standard output.
  virtual void Print() const;

private:
  const sim::ParticleNavigator* m_particleNav;
  int m_trackID;
};

/// Header "#: < ID, particle >" (the "#" right-aligned in the width of the element count's
/// digits), then per element its number in that width, ": " and the particle's print.
std::ostream& operator<<(std::ostream& o, const ParticleHistory& h);

}  // namespace sim
