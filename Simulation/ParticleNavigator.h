// An owning index of simulated particles by track id, with the set of primaries, ancestry and the
// eve-id lookup. The eve lookup uses one process-wide adopted calculator; clearing, copying,
// assigning or destroying any navigator destroys it and the next lookup falls back to the base
// policy (files and callers rely on this behaviour).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "Simulation/EveIdCalculator.h"
#include "Simulation/Particle.h"
#include "Simulation/ParticleHistory.h"

namespace sim {

class ParticleNavigator {
public:
  typedef std::map<int, sim::Particle*> list_type;
  typedef list_type::key_type key_type;
  typedef list_type::mapped_type mapped_type;
  typedef list_type::value_type value_type;
  typedef list_type::iterator iterator;
  typedef list_type::const_iterator const_iterator;
  typedef list_type::reverse_iterator reverse_iterator;
  typedef list_type::const_reverse_iterator const_reverse_iterator;
  typedef list_type::size_type size_type;

  ParticleNavigator() = default;
  /// A copy of each particle, in vector order.
  explicit ParticleNavigator(const std::vector<sim::Particle>& parts);
  /// Deep copies (through clear(), so they destroy the adopted eve calculator).
  ParticleNavigator(const ParticleNavigator& rhs);
  ParticleNavigator& operator=(const ParticleNavigator& rhs);
  virtual ~ParticleNavigator();

  /// Takes ownership and files the particle under its track id; a process name containing
  /// "rimary" records it as a primary. An id already held throws cet::exception
  /// "ParticleNavigator"; the particle then stays with the caller.
  void insert(sim::Particle* particle);
  void Add(sim::Particle* particle) { insert(particle); }
  /// Deletes every particle, empties the primaries, destroys the adopted eve calculator.
  void clear();
  /// Deletes the particle of `key`; returns the entries removed (0 or 1). Primaries unchanged.
  size_type erase(const key_type& key);
  /// Erases every particle whose first-point energy is below `cut` (GeV); particles without
  /// trajectory points are kept. Primaries unchanged.
  void Cut(const double& cut);

  size_type size() const { return fParticleList.size(); }
  bool empty() const { return fParticleList.empty(); }
  iterator begin() { return fParticleList.begin(); }
  iterator end() { return fParticleList.end(); }
  const_iterator begin() const { return fParticleList.begin(); }
  const_iterator end() const { return fParticleList.end(); }
  reverse_iterator rbegin() { return fParticleList.rbegin(); }
  reverse_iterator rend() { return fParticleList.rend(); }
  const_reverse_iterator rbegin() const { return fParticleList.rbegin(); }
  const_reverse_iterator rend() const { return fParticleList.rend(); }
  iterator find(const key_type& key) { return fParticleList.find(key); }
  const_iterator find(const key_type& key) const { return fParticleList.find(key); }
  iterator lower_bound(const key_type& key) { return fParticleList.lower_bound(key); }
  const_iterator lower_bound(const key_type& key) const { return fParticleList.lower_bound(key); }
  iterator upper_bound(const key_type& key) { return fParticleList.upper_bound(key); }
  const_iterator upper_bound(const key_type& key) const { return fParticleList.upper_bound(key); }
  void swap(ParticleNavigator& other);

  /// Track id and particle of entry `index` in ascending track-id order; requires index < size().
  int TrackId(const size_type& index) const;
  const sim::Particle* Particle(const size_type& index) const;
  sim::Particle* Particle(const size_type& index);
  /// The particle of `key`; throws cet::exception "ParticleNavigator" when it is not held.
  const sim::Particle* operator[](const key_type& key) const;
  sim::Particle* operator[](const key_type& key);
  const sim::Particle* at(const key_type& key) const { return (*this)[key]; }

  bool IsPrimary(int trackID) const { return fPrimaries.count(trackID) != 0; }
  int NumberOfPrimaries() const { return static_cast<int>(fPrimaries.size()); }
  /// The particle of the index-th primary id (ascending); requires 0 <= index <
  /// NumberOfPrimaries(). Null when that particle was erased or cut.
  const sim::Particle* Primary(const int index) const;
  sim::Particle* Primary(const int index);

  /// A navigator with every particle rebuilt under track id + offset: daughters shifted, mothers
  /// of non-primaries shifted, a primary's mother kept, status -1, polarisation and trajectory copied.
  ParticleNavigator Add(const int& offset) const;
  ParticleNavigator operator+(const int& offset) const { return Add(offset); }

  /// The eve id of a track under the process-wide adopted calculator (a base calculator is
  /// created and adopted when there is none).
  int EveId(const int trackID) const;
  /// Takes ownership of `calc` and makes it the process-wide calculator, destroying the previous one.
  static void AdoptEveIdCalculator(sim::EveIdCalculator* calc);

private:
  list_type fParticleList;
  std::set<int> fPrimaries;
};

ParticleNavigator operator+(const int& offset, const ParticleNavigator& nav);

/// Header "#: < ID, particle >" (the "#" right-aligned in the width of the particle count's
/// digits), then "<n>: <<id>,<particle print>>" per particle in ascending track-id order.
std::ostream& operator<<(std::ostream& o, const ParticleNavigator& nav);

}  // namespace sim
