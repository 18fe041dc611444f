// One one-view track as the discrete tracker finds it: straight candidates joined where the
// track bends, usually sharing the chunk at each junction.
#pragma once

#include "DiscreteTracker/Cand.h"
#include "DiscreteTracker/View.h"

#include "RecoBase/Track.h"

#include <deque>
#include <vector>

namespace dt {

class Chain {
public:
  Chain() = default;
  explicit Chain(const Cand& c) { Add(c); }

  /// Each candidate must hold a chunk with hits and at least two gates.
  void Add(const Cand& c);
  void AddFront(const Cand& c);
  void Add(const Cand& c, Direction dir)
  {
    if (dir == kDownstream)
      Add(c);
    else
      AddFront(c);
  }
  /// Splices every candidate of `other`, in order, at the end `dir`.
  void Add(const Chain& other, Direction dir)
  {
    if (dir == kDownstream)
      fCands.insert(fCands.end(), other.fCands.begin(), other.fCands.end());
    else
      fCands.insert(fCands.begin(), other.fCands.begin(), other.fCands.end());
  }

  const Cand& FirstCand() const { return fCands.front(); }
  const Cand& LastCand() const { return fCands.back(); }
  const Cand& ExtremalCand(Direction dir) const { return dir == kDownstream ? LastCand() : FirstCand(); }
  const Chunk& FirstChunk() const { return FirstCand().FirstChunk(); }
  const Chunk& LastChunk() const { return LastCand().LastChunk(); }
  const Segment& FirstSeg() const { return FirstCand().FirstSeg(); }
  const Segment& LastSeg() const { return LastCand().LastSeg(); }
  std::size_t NCands() const { return fCands.size(); }
  bool Empty() const { return fCands.empty(); }

  unsigned int FirstPlane() const { return static_cast<unsigned int>(FirstChunk().Plane()); }
  unsigned int LastPlane() const { return static_cast<unsigned int>(LastChunk().Plane()); }
  unsigned int ExtentPlane() const { return LastPlane() - FirstPlane(); }
  unsigned int ExtremalPlane(Direction dir) const { return ExtremalCand(dir).ExtremalPlane(dir); }
  unsigned int ExtremalHitPlane(Direction dir) const;

  /// Every candidate's hits, each (plane, cell) once, where the upstream candidate put it.
  art::PtrVector<rb::CellHit> AllHits() const;
  /// One chunk per plane, the downstream candidate's copy of a shared chunk, by plane.
  std::vector<Chunk> AllChunks() const;
  int NHitPlanes() const;
  View::ChunkMap AsChunkMap() const;

  /// Drops end candidates that add no hit of their own, then dead end chunks.
  void TrimEnds();
  /// Cuts the chain back to `plane` from the end `end`; `plane` must lie inside the chain.
  void Truncate(unsigned int plane, Direction end);

  rb::Track ToTrack() const;
  std::vector<rb::Track> ToDebugTracks() const;

private:
  std::deque<Cand> fCands;
};

inline bool compareByLength(const Chain& a, const Chain& b) { return a.ExtentPlane() < b.ExtentPlane(); }
inline bool compareByStart(const Chain& a, const Chain& b) { return a.FirstPlane() < b.FirstPlane(); }
inline bool compareByEnd(const Chain& a, const Chain& b) { return a.LastPlane() < b.LastPlane(); }

}  // namespace dt
