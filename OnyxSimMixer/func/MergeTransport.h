// Merging the transport output of a secondary sample into a primary one: the secondary track ids
// are renumbered above the primary ones (interaction by interaction), the deposit lists follow,
// and every particle is given its interaction in the merged truth list (primary interactions
// first, then the secondary ones). Diagnostics go to the given stream, one line each.
#pragma once

#include <iosfwd>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace mix {

struct TransportInput {
  const std::vector<simb::MCTruth>* merged = nullptr;           // M
  size_t primaryTruths = 0;                                      // size of P
  const std::vector<sim::FLSHitList>* primaryLists = nullptr;    // PF
  const std::vector<sim::Particle>* primaryParticles = nullptr;  // PP
  /// The primary interaction of each primary particle (null when it has none); non-cosmic only.
  std::vector<const simb::MCTruth*> primaryTruthOf;
  bool primaryIsCosmic = false;
  size_t secondaryTruths = 0;                                     // size of S
  const std::vector<sim::FLSHitList>* secondaryLists = nullptr;   // SF
  const std::vector<sim::Particle>* secondaryParticles = nullptr;  // SP
};

struct TransportOutput {
  std::vector<sim::FLSHitList> lists;
  std::vector<sim::Particle> particles;
  /// Index into the merged truth list of each output particle, -1 for none.
  std::vector<long> truthIndex;
};

TransportOutput MergeTransport(const TransportInput& in, std::ostream& log);

}  // namespace mix
