#include "Simulation/ParticleHistory.h"

#include <iostream>

#include "Simulation/ParticleNavigator.h"

namespace sim {

ParticleHistory::ParticleHistory(const sim::ParticleNavigator* nav, int trackID)
  : m_particleNav(nav), m_trackID(trackID)
{
  auto it = nav->find(trackID);
  while (it != nav->end()) {
    const sim::Particle* p = it->second;
    push_front(p);
    if (nav->IsPrimary(p->TrackId())) break;
    it = nav->find(p->Mother());
  }
}

void ParticleHistory::Print() const { std::cout << *this; }

}  // namespace sim
