#include "Simulation/EveIdCalculator.h"

#include <string>

#include "Simulation/ParticleHistory.h"
#include "Simulation/ParticleNavigator.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace sim {

void EveIdCalculator::Init(const sim::ParticleNavigator* nav)
{
  m_particleNav = nav;
  m_previousNav.clear();
}

int EveIdCalculator::CalculateEveId(int trackID)
{
  const auto it = m_previousNav.find(trackID);
  if (it != m_previousNav.end()) return it->second;
  const int eve = DoCalculateEveId(trackID);
  m_previousNav.emplace(trackID, eve);
  return eve;
}

int EveIdCalculator::DoCalculateEveId(int trackID)
{
  const ParticleHistory history(m_particleNav, trackID);
  if (history.empty())
    throw cet::exception("EveIdCalculator") << "particle history for track id: " << trackID
                                            << " is empty, that can't be good\n"
                                            << __FILE__ << ":" << __LINE__ << "\n";
  return history.front()->TrackId();
}

int EmEveIdCalculator::DoCalculateEveId(int trackID)
{
  static const char* const kEmProcesses[] = {"conv", "LowEnConversion", "Pair", "compt", "Compt",
                                             "Brem", "phot", "Photo", "Ion", "annihil"};
  const ParticleHistory history(m_particleNav, trackID);
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    const sim::Particle* p = *it;
    mf::LogDebug("EmEveIdCalculator") << "calculator: " << *p;
    const std::string& process = p->Process();
    bool em = false;
    for (const char* piece : kEmProcesses)
      if (process.find(piece) != std::string::npos) {
        em = true;
        break;
      }
    if (!em) return p->TrackId();
  }
  return 0;
}

}  // namespace sim
