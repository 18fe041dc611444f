// Small images for the matching tests: events from (plane, cell, charge) lists and seeded
// random libraries, built without charge weighting.
#pragma once

#include <random>
#include <tuple>
#include <vector>

#include "LEM/func/EventSummary.h"

namespace lemtest {

using HitSpec = std::tuple<int, int, double>;  // image plane, image cell, charge

/// Charge weighting off while alive (restored afterwards).
struct RawCharges {
  RawCharges() : power(lem::EventSummary::fgChargePower), decay(lem::EventSummary::fgDecayRate) {
    lem::EventSummary::fgChargePower = 1;
    lem::EventSummary::fgDecayRate = 0;
  }
  ~RawCharges() {
    lem::EventSummary::fgChargePower = power;
    lem::EventSummary::fgDecayRate = decay;
  }
  double power, decay;
};

inline lem::EventSummary Summary(const std::vector<HitSpec>& spec, std::vector<int> pdgs = {}) {
  RawCharges raw;
  std::vector<lem::LiteHit> hs;
  for (auto [p, c, q] : spec) hs.emplace_back(p, c, q, 0);
  return lem::EventSummary(hs, -1, pdgs);
}

inline lem::MatchableEvent Event(const std::vector<HitSpec>& spec) { return lem::MatchableEvent(Summary(spec)); }

/// A shower-like random image of about nHits hits around (64 + 20, 128), with truth.
inline lem::MatchableEvent RandomEvent(std::mt19937& rng, int nHits, int id) {
  std::uniform_int_distribution<int> len(4, 60), spread(1, 12), dcell(-40, 40);
  std::uniform_real_distribution<double> q(5, 200), u(0, 1);
  const int L = len(rng), s = spread(rng), c0 = 128 + dcell(rng) / 4;
  const double slope = (u(rng) - 0.5) * 2;
  std::vector<HitSpec> spec;
  for (int k = 0; k < nHits; ++k) {
    const int p = 64 + int(u(rng) * L);
    int c = c0 + int(slope * (p - 64)) + int((u(rng) - 0.5) * 2 * s);
    c = std::max(0, std::min(255, c));
    spec.emplace_back(p, c, q(rng));
  }
  lem::MatchableEvent ev(Summary(spec, {13, 211}));
  ev.id = id;
  ev.trueEVis = 0.5 + 3 * u(rng);
  ev.ccnc = id % 3 == 0;
  ev.pdg = id % 2 ? 12 : 14;
  ev.origPdg = 14;
  ev.enrich = id % 7 == 6;
  ev.weight = id % 11 == 10 ? 0 : 0.25 + u(rng);
  return ev;
}

inline std::vector<lem::MatchableEvent> RandomEvents(unsigned seed, int n, int nHits = 30) {
  std::mt19937 rng(seed);
  std::vector<lem::MatchableEvent> evs;
  for (int i = 0; i < n; ++i) evs.push_back(RandomEvent(rng, nHits, i));
  return evs;
}

}  // namespace lemtest
