#include "g4onyx/func/SlimParticles.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace g4ox {

namespace {

sim::Particle Rebuild(const sim::Particle& p, const std::unordered_set<int>& kept) {
  sim::Particle out(p.TrackId(), p.PdgCode(), p.Process(), p.Mother(), p.Mass(), p.StatusCode());
  out.SetPolarization(p.Polarization());
  out.SetGvtx(p.GetGvtx());
  out.SetRescatter(p.Rescatter());
  out.SetWeight(p.Weight());
  for (unsigned i = 0; i < p.NumberTrajectoryPoints(); ++i) out.AddTrajectoryPoint(p.Position(i), p.Momentum(i));
  for (int d = 0; d < p.NumberDaughters(); ++d)
    if (kept.count(p.Daughter(d))) out.AddDaughter(p.Daughter(d));
  return out;
}

std::vector<sim::Particle> Collect(const std::vector<sim::Particle>& particles, const std::vector<bool>& keep,
                                   const std::unordered_set<int>& ids) {
  std::vector<size_t> order;
  for (size_t i = 0; i < particles.size(); ++i)
    if (keep[i]) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return particles[a].TrackId() < particles[b].TrackId(); });
  std::vector<sim::Particle> out;
  out.reserve(order.size());
  for (size_t i : order) out.push_back(Rebuild(particles[i], ids));
  return out;
}

}  // namespace

std::vector<sim::Particle> SlimParticles(const std::vector<sim::Particle>& particles, const std::set<int>& depositIds) {
  const size_t n = particles.size();
  std::unordered_map<int, size_t> index;
  index.reserve(n);
  for (size_t i = 0; i < n; ++i) index.emplace(particles[i].TrackId(), i);
  std::unordered_set<int> S(depositIds.begin(), depositIds.end());
  std::vector<bool> keep(n, false);
  auto motherOf = [&](int id, int& mother) {
    auto it = index.find(id);
    if (it == index.end()) return false;
    mother = particles[it->second].Mother();
    return true;
  };
  // Particles tied to a deposit through themselves or an ancestor.
  for (size_t i = 0; i < n; ++i) {
    const sim::Particle& p = particles[i];
    bool found = S.count(p.TrackId()) != 0;
    int m = p.Mother();
    for (size_t steps = 0; !found && m != 0 && steps <= n; ++steps) {
      if (S.count(m)) found = true;
      if (!motherOf(m, m)) break;
    }
    if (found) {
      keep[i] = true;
      S.insert(p.TrackId());
    }
  }
  // The whole ancestry of every kept particle.
  for (size_t i = 0; i < n; ++i) {
    if (!S.count(particles[i].TrackId())) continue;
    int m = particles[i].Mother();
    for (size_t steps = 0; m != 0 && steps <= n; ++steps) {
      auto it = index.find(m);
      if (it == index.end()) break;
      keep[it->second] = true;
      S.insert(m);
      m = particles[it->second].Mother();
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (particles[i].Mother() == 0 || S.count(particles[i].TrackId())) {
      keep[i] = true;
      S.insert(particles[i].TrackId());
    }
  return Collect(particles, keep, S);
}

std::vector<sim::Particle> SlimParticlesByScan(const std::vector<sim::Particle>& particles,
                                               const std::set<int>& depositIds) {
  const size_t n = particles.size();
  std::unordered_set<int> S(depositIds.begin(), depositIds.end());
  std::vector<bool> keep(n, false);
  for (size_t i = 0; i < n; ++i) {
    const sim::Particle& p = particles[i];
    bool found = S.count(p.TrackId()) != 0;
    int m = p.Mother();
    for (size_t steps = 0; !found && m != 0 && steps <= n; ++steps) {
      if (S.count(m)) found = true;
      bool moved = false;
      for (const sim::Particle& q : particles)
        if (q.TrackId() == m) {
          m = q.Mother();
          moved = true;
        }
      if (!moved) break;
    }
    if (found) {
      keep[i] = true;
      S.insert(p.TrackId());
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (!S.count(particles[i].TrackId())) continue;
    const sim::Particle* cur = &particles[i];
    for (size_t steps = 0; cur->Mother() != 0 && steps <= n; ++steps) {
      const int m = cur->Mother();
      bool moved = false;
      for (size_t j = 0; j < n; ++j)
        if (particles[j].TrackId() == m) {
          cur = &particles[j];
          keep[j] = true;
          moved = true;
        }
      if (!moved) break;
      S.insert(cur->TrackId());
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (particles[i].Mother() == 0 || S.count(particles[i].TrackId())) {
      keep[i] = true;
      S.insert(particles[i].TrackId());
    }
  return Collect(particles, keep, S);
}

}  // namespace g4ox
