// Library-major matching (lem::FindMatchesTranspose's algorithm): many trials against one walk of
// the library. Each trial first finds its best head; then the library is read once in index order
// and every event is compared with the trials whose best head groups it (the transposed head
// table), keeping each trial's best matches. The reduced-resolution energy, a lower bound of the
// full one, is evaluated first; the full energy only when the reduced one is below the threshold.
#pragma once

#include <iosfwd>
#include <set>
#include <vector>

#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/Library.h"

namespace lem {

/// One trial with what its comparisons need: the image at full and at reduced resolution, the
/// unmirrored potential at full resolution and, at reduced resolution, the potential seen by each
/// mirror of a library event, Vreduced[2 flipEven + flipOdd]. (Reduced events are stored on the
/// coarse grid, where the cell mirror c -> 256 - c does not apply: the mirror is carried by the
/// trial's potential, as in the general search, which keeps the reduced energy a lower bound of
/// the full one.) Five 256 x 256 float tables, 1.25 MiB.
struct TransposeTrial {
  TransposeTrial(const MatchableEvent& trial, int downsampleFactor);
  MatchableEvent full, reduced;
  Potential V;
  Potential Vreduced[4];
};

/// For each trial the sequence number of the head of lowest energy over the four mirrors (-1
/// when none is below the largest finite float, or for a trial without hits) and that raw energy.
/// Progress lines "i/n" every 100 heads go to log when given. useReduced false compares full
/// energies only (benchmarks). Both passes refuse (cet::exception "LEM") a table not made for lib
/// (HeadsTranspose::CheckAgainst) and, as the two-stage search, a record whose arrays leave its
/// mapping.
void FindBestHeads(const std::vector<TransposeTrial>& trials, const Library& lib, const HeadsTranspose& heads,
                   std::vector<int>& bestHead, std::vector<float>& bestE, std::ostream* log, bool useReduced = true);

/// The main pass: for each trial the numMatches matches of lowest raw energy among the events of
/// its best head's group (all four mirrors), each with the library event, its mirror flags and
/// its matched-charge fraction; a trial without best head gets none. Progress lines "k/n" every
/// 10^4 events go to log when given.
std::vector<std::multiset<Match>> MatchTransposed(const std::vector<TransposeTrial>& trials, const Library& lib,
                                                  const HeadsTranspose& heads, const std::vector<int>& bestHead,
                                                  unsigned numMatches, std::ostream* log, bool useReduced = true);

}  // namespace lem
