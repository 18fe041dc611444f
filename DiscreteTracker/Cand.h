// A straight piece of one-view track: chunks of successive planes crossed in one sense, with the
// range of lines v = m z + c that still pass every gate of those chunks.
#pragma once

#include "DiscreteTracker/Chunk.h"
#include "DiscreteTracker/Direction.h"
#include "DiscreteTracker/Segment.h"

#include "GeometryObjects/Geo.h"
#include "RecoBase/Track.h"
#include "canvas/Persistency/Common/PtrVector.h"

#include <deque>
#include <vector>

namespace dt {

/// The line bounds of one new gate against gates numbered by Segment::id, each computed once: a
/// search that tries one gate on many candidates sharing their gates (the seed search) hands
/// one of these to Cand::TryAddSeg. The bounds are those Cand::MinMaxLines gives.
class GateMemo {
public:
  /// Forgets the bounds and takes `seg` as the new gate; `ngates` bounds the ids met.
  void Reset(const Segment& seg, std::size_t ngates);
  /// Inline: the extension asks once per held gate, and most answers are already computed.
  void Bounds(const Segment& held, double& mmax, double& mmin, double& cmax, double& cmin)
  {
    if (held.id < 0 || static_cast<std::size_t>(held.id) >= fEntries.size()) {
      Unnumbered(held, mmax, mmin, cmax, cmin);
      return;
    }
    Entry& e = fEntries[static_cast<std::size_t>(held.id)];
    if (e.stamp != fStamp) Fill(held, e);
    mmax = e.mmax;
    mmin = e.mmin;
    cmax = e.cmax;
    cmin = e.cmin;
  }

private:
  struct Entry {
    unsigned int stamp = 0;
    double mmax = 0, mmin = 0, cmax = 0, cmin = 0;
  };
  void Fill(const Segment& held, Entry& e);
  void Unnumbered(const Segment& held, double& mmax, double& mmin, double& cmax, double& cmin);
  Segment fSeg;
  unsigned int fStamp = 0;
  std::vector<Entry> fEntries;
};

class Cand;

/// The ranges of a candidate cut back gate by gate at one end (Cand::ShortenOne), for every
/// length at once: each cut of an exact candidate (whose ranges are the bounds over every pair of
/// its gates) then costs no pairs, where the removal of a binding gate would recompute all of them.
class CutBack {
public:
  struct Ranges {
    double mmax, mmin, cmax, cmin;
  };
  /// Whether the table was made for a candidate that `cand` is a cut of at the end `far`.
  bool Fits(const Cand& cand, Direction far) const;
  /// Makes the table for `cand` cut at the end `far`.
  void Make(const Cand& cand, Direction far);
  /// The ranges of the gates left when `nsegs` are left.
  const Ranges& After(std::size_t nsegs) const { return fRanges[nsegs]; }

private:
  Direction fFar = kUpstream;
  std::vector<Segment> fSegs;   // the gates it was made for
  std::vector<Ranges> fRanges;  // by the number of gates left, 0 .. fSegs.size()
};

class Cand {
public:
  Cand(geo::View_t view, bool up) : fView(view), fUp(up) {}

  /// Appends the chunk at the end `dir`; its sense must be the candidate's.
  void AddChunk(const Chunk& chunk, Direction dir);
  void PopFirstChunk();
  void PopLastChunk();

  /// Adds the gate at the end `dir` when some line still passes every gate; otherwise false and
  /// the candidate is unchanged. With `check` the gate must alternate with the end gate.
  bool TryAddSeg(const Segment& seg, Direction dir, bool check);
  /// The same, taking the bounds against held gates with an id from `memo` (whose new gate must
  /// be `seg`); the answer and the ranges are those of the form without memo.
  bool TryAddSeg(const Segment& seg, Direction dir, bool check, GateMemo* memo);
  bool TryAddSegOutOfOrder(const Segment& seg);
  /// A chunk's two gates added downstream in one pass over the held gates (the seed search):
  /// TryAddEntry is TryAddSeg(entry, kDownstream, true, entryMemo) that also keeps, when the
  /// entry is taken, the bounds of `exit` against the gates held before it; AddExit then adds
  /// `exit` as TryAddSeg(exit, kDownstream, true, exitMemo) would, after the entry.
  struct Bounds {
    double mmax, mmin, cmax, cmin;
  };
  bool TryAddEntry(const Segment& entry, GateMemo* entryMemo, const Segment& exit, GateMemo* exitMemo,
                   Bounds& exitHeld);
  bool AddExit(const Segment& exit, GateMemo* exitMemo, const Bounds& exitHeld);
  /// What TakeBack restores: the ranges and whether the hit list is current.
  struct Mark {
    double mmax, mmin, cmax, cmin;
    bool hitsDirty, exact;
  };
  Mark GetMark() const { return {fAllMMax, fAllMMin, fAllCMax, fAllCMin, fAllHitsDirty, fExact}; }
  /// Takes back the gate TryAddSeg added at `dir` (and, with `chunk`, the chunk added there after
  /// it) to the state of `m`, taken just before; the hits must not have been asked for between.
  /// The candidate is then as before the trial, without copying it.
  void TakeBack(Direction dir, bool chunk, const Mark& m);
  void PopFirstSeg();
  void PopLastSeg();

  double MinGradient() const { return fAllMMin; }
  double MaxGradient() const { return fAllMMax; }
  double MinIntercept() const { return fAllCMin; }
  double MaxIntercept() const { return fAllCMax; }
  double MAvg() const { return (fAllMMax + fAllMMin) / 2; }
  double CAvg() const { return (fAllCMax + fAllCMin) / 2; }

  /// The line from (z1, y1) to (z2, y2) through the middle of the open ranges.
  void EstimateStraightLine(double& z1, double& y1, double& z2, double& y2) const;

  geo::View_t View() const { return fView; }
  bool Up() const { return fUp; }
  unsigned int NChunks() const { return static_cast<unsigned int>(fNChunks); }
  int NDeadChunks() const { return fNDeadChunks; }
  int NSegs() const { return static_cast<int>(fSegs.size()); }
  int NHitPlanes() const;

  const Chunk& FirstChunk() const { return fChunks.front(); }
  const Chunk& LastChunk() const { return fChunks.back(); }
  const Chunk& ExtremalChunk(Direction dir) const { return dir == kDownstream ? LastChunk() : FirstChunk(); }
  const Segment& FirstSeg() const { return fSegs.front(); }
  const Segment& LastSeg() const { return fSegs.back(); }
  const Segment& ExtremalSeg(Direction dir) const { return dir == kDownstream ? LastSeg() : FirstSeg(); }
  std::vector<Chunk> AllChunks() const { return std::vector<Chunk>(fChunks.begin(), fChunks.end()); }
  const std::deque<Chunk>& Chunks() const { return fChunks; }
  const std::deque<Segment>& Segs() const { return fSegs; }

  unsigned int FirstPlane() const { return static_cast<unsigned int>(fSegs.front().plane); }
  unsigned int LastPlane() const { return static_cast<unsigned int>(fSegs.back().plane); }
  unsigned int ExtremalPlane(Direction dir) const { return dir == kDownstream ? LastPlane() : FirstPlane(); }

  /// Whether the end chunk at `dir` contributes both its gates.
  bool IsExtremalChunkComplete(Direction dir) const;
  /// Turns the end chunk at `dir` into a shower chunk and replaces its gates.
  void MarkExtremalChunkShower(Direction dir);
  bool IsAllShower() const;

  /// The hits the candidate claims (end and shower chunks cut to the average line).
  art::PtrVector<rb::CellHit> AllHits() const;
  /// A two-point one-view track of the line with every chunk's hits (debug output).
  rb::Track ToTrack() const;

  void TrimFront();
  void TrimBack();
  void ShortenOne(Direction dir);
  /// The same, the ranges of an exact candidate taken from `table` (made for it when it does not
  /// fit): the same candidate as ShortenOne(dir) gives.
  void ShortenOne(Direction dir, CutBack& table);
  /// The ranges are the bounds over every pair of held gates (false after a trim, which drops
  /// gates without widening them).
  bool Exact() const { return fExact; }
  /// The same chunks in the other sense; `ok` false when a gate could not be added.
  Cand MaybeFlip(bool& ok) const;

  bool FindChunk(int plane, Chunk& chunk) const;

  bool operator==(const Cand& c) const { return fView == c.fView && fUp == c.fUp && fSegs == c.fSegs; }
  /// Worse before better.
  bool operator<(const Cand& c) const;

  /// The bounds of lines through both windows, narrowing the four outputs.
  static void MinMaxLines(const SubSeg& i, const SubSeg& j, double& mmax, double& mmin, double& cmax, double& cmin);
  /// The bounds of lines through both segments, from full ranges.
  static void MinMaxLines(const Segment& i, const Segment& j, double& mmax, double& mmin, double& cmax, double& cmin);

private:
  void popSegHelper(const Segment& removed, Direction end);
  /// popSegHelper's test whether removing the end gate at `end` binds a range.
  bool bindsAtEnd(Direction end) const;
  void resetRanges();
  double closestToEndCell(bool left) const;

  geo::View_t fView;
  bool fUp;
  double fAllMMax = 1e10, fAllMMin = -1e10;
  double fAllCMax = 1e10, fAllCMin = -1e10;
  int fNChunks = 0;
  int fNDeadChunks = 0;
  bool fExact = true;
  std::deque<Segment> fSegs;
  std::deque<Chunk> fChunks;
  mutable bool fAllHitsDirty = true;
  mutable art::PtrVector<rb::CellHit> fAllHits;
};

}  // namespace dt
