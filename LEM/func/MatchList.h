// The records of matching that travel in the event: one stored match (MatchSummary), the list of
// one slice (MatchList) and the library indices of its matches (MatchIndices). Their
// constructors and I/O live in template_match_io.
#pragma once

#include <vector>

namespace lem {

struct Match;

/// One match as stored: the match's energy, mirror and matched charge with the library event's
/// truth.
class MatchSummary {
 public:
  MatchSummary();
  /// From a packaged match: energy -> potential, qfrac, flips, headSeqNo, and the event's fields.
  explicit MatchSummary(const Match& m);
  bool operator<(const MatchSummary& o) const { return potential < o.potential; }

  bool isSig;
  float weight;
  float potential;  ///< energy, normalised by the trial's self energy
  bool flipEven, flipOdd;
  float pe;
  int nhits;
  int length;
  float y;
  float qFrac;
  float trueEVis;
  float selfEnergy;
  int id, run, subrun, event, ccnc, pdg, origPdg;
  int mode;
  float photL0, photL1, photE0, photE1;
  bool enrich;
  int headSeqNo;
};

/// The result for one slice: non-enriched matches in ascending potential, then enriched ones.
class MatchList {
 public:
  MatchList();
  std::vector<MatchSummary> matches;
  MatchSummary trial;  ///< the slice itself: potential 0, no mirror, headSeqNo -1
  int headIdx;
};

/// Library indices of a list's matches, in list order.
class MatchIndices {
 public:
  MatchIndices();
  int headIdx;
  std::vector<int> matches;
  std::vector<int> matchesEnrich;
};

}  // namespace lem
