// Eve policies: the ancestor to which a particle's energy is attributed. The base policy names the
// oldest ancestor the navigator holds; EmEveIdCalculator skips ancestors made by electromagnetic
// processes. Results are cached per bound navigator.
#pragma once

#include <map>

namespace sim {

class ParticleNavigator;

class EveIdCalculator {
public:
  EveIdCalculator() = default;
  virtual ~EveIdCalculator() = default;

  /// Binds to `nav` (not owned) and empties the cache.
  void Init(const sim::ParticleNavigator* nav);
  const sim::ParticleNavigator* ParticleNavigator() const { return m_particleNav; }
  /// The cached eve id, or DoCalculateEveId's result, cached.
  int CalculateEveId(int trackID);

protected:
  /// The first (oldest) element of the particle's history. Throws cet::exception
  /// "EveIdCalculator" when the navigator does not hold the track.
  virtual int DoCalculateEveId(int trackID);

  const sim::ParticleNavigator* m_particleNav = nullptr;
  std::map<int, int> m_previousNav;
};

class EmEveIdCalculator : public EveIdCalculator {
protected:
  /// The nearest particle of the history, from the track itself up, whose creating process is
  /// not electromagnetic; 0 when there is none.
  int DoCalculateEveId(int trackID) override;
};

}  // namespace sim
