// The best-match search: the library events closest to a trial under the matching energy, each
// with its best mirror, in ascending order of energy. Exhaustive scan, or two-stage through the
// head tables (best head first, then that head's children).
//
// Iteration order, and with it every tie-break: library index (or child position) ascending,
// then flipEven 0 before 1, then flipOdd 0 before 1; an equal energy never displaces an earlier
// candidate.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/Library.h"

class TVector3;

namespace lem {

constexpr unsigned kMaxNumMatches = 1001;  ///< matches kept per trial and library sample

struct Match {
  Match(float E, const MatchableEvent* evt, bool flipEven, bool flipOdd, int headSeqNo);
  bool operator<(const Match& m) const { return energy < m.energy; }
  /// Returns v unchanged: positions are not mirrored (nothing needs it).
  TVector3 MaybeFlip(const TVector3& v) const;

  double energy;  ///< raw during the search, / trial selfEnergy once packaged
  double qfrac = 0;
  const MatchableEvent* evt;
  bool flipEven, flipOdd;
  int headSeqNo;  ///< library index (exhaustive) or child position (two-stage)
};

/// Bounded multiset of matches, smallest energies kept; entries only through emplace.
class SortedMatchList : public std::multiset<Match> {
 public:
  explicit SortedMatchList(unsigned numMatches) : fNumMatches(numMatches) {}
  void emplace(double E, const MatchableEvent* evt, int flipEven, int flipOdd, unsigned headSeqNo) {
    emplace(E, evt, flipEven != 0, flipOdd != 0, headSeqNo);
  }
  void emplace(double E, const MatchableEvent* evt, bool flipEven, bool flipOdd, unsigned headSeqNo);

  unsigned fNumMatches;
  double fTarget = 3.4028234663852886e38;  ///< admission threshold: E must be below it

 private:
  using std::multiset<Match>::insert;
};

/// The general search over lib (and its downsampled twin, pre-filtering with coarse energies when
/// useDownsample), either every index below libSize or, with heads, the children of head headIdx
/// with the mirror combined from flipHeadEven/Odd. alreadyInput: normalised energies found
/// earlier for this trial, which raise the bar. enrich: 0 non-enriched, 1 enriched, 2 all.
std::vector<Match> FindMatches(const MatchableEvent& trial, unsigned libSize, const MatchableEvent* lib,
                               const MatchableEvent* libDownsample, int factor, const std::multiset<float>& alreadyInput,
                               unsigned numMatches, int enrich, const Heads* heads, int headIdx, bool flipHeadEven,
                               bool flipHeadOdd, bool useDownsample);

/// The matching producer's search: owns the library and (optionally) the heads.
class FindMatchesAlg {
 public:
  FindMatchesAlg(const std::string& libDir, bool preload, bool useHeads);
  /// Over a library (and heads, may be null) made elsewhere; takes ownership.
  FindMatchesAlg(Library* lib, Heads* heads);
  ~FindMatchesAlg();
  FindMatchesAlg(const FindMatchesAlg&) = delete;
  FindMatchesAlg& operator=(const FindMatchesAlg&) = delete;

  /// Two-stage when heads are loaded, else exhaustive.
  std::vector<Match> FindMatches(const MatchableEvent& trial, unsigned numMatches, int enrich) const;
  /// The same with the trial's potentials already built (Vs from FillPotential(trial, Vs)).
  std::vector<Match> FindMatches(const FlippedPotentials& Vs, const MatchableEvent& trial, unsigned numMatches,
                                 int enrich) const;
  const Library* GetLibrary() const { return fLib; }
  const Heads* GetHeads() const { return fHeads; }

 protected:
  std::vector<Match> FindMatchesNoHeads(const MatchableEvent& trial, unsigned numMatches, int enrich) const;
  std::vector<Match> FindMatchesHeads(const MatchableEvent& trial, unsigned numMatches, int enrich) const;
  std::vector<Match> FindMatchesNoHeads(const FlippedPotentials& Vs, const MatchableEvent& trial, unsigned numMatches,
                                        int enrich) const;
  std::vector<Match> FindMatchesHeads(const FlippedPotentials& Vs, const MatchableEvent& trial, unsigned numMatches,
                                      int enrich) const;
  int BestHeadFor(const FlippedPotentials& trialVs, const MatchableEvent& trial, bool& bestFlipEven, bool& bestFlipOdd,
                  double& bestEnergy) const;
  std::vector<Match> PackageMatches(const std::multiset<Match>& matches, const MatchableEvent& trial) const;

  Library* fLib = nullptr;
  Heads* fHeads = nullptr;
};

/// Normalised energies, qfrac filled: the list in ascending order.
std::vector<Match> PackageMatches(const std::multiset<Match>& matches, const MatchableEvent& trial);

/// The record's enrich flag read as the byte it is in the file: a damaged file may hold any
/// value there, which read as a bool would be undefined.
inline bool Enriched(const MatchableEvent& ev) {
  unsigned char b;
  std::memcpy(&b, &ev.enrich, 1);
  return b != 0;
}

/// True when library event ev takes part in a search of class enrich (and has a weight).
inline bool Selected(const MatchableEvent& ev, int enrich) {
  return (enrich == 2 || Enriched(ev) == (enrich != 0)) && ev.weight != 0;
}

}  // namespace lem
