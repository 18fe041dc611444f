// The lattice of one view of one slice: a plane-by-cell grid of channels (hit, unhit, dead or
// already taken by a found track), cut plane by plane into chunks.
#pragma once

#include "DiscreteTracker/Chunk.h"
#include "DiscreteTracker/Direction.h"

#include "GeometryObjects/Geo.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

#include <map>
#include <set>
#include <vector>

namespace dt {

/// One cell of the grid.
class Channel : public geo::OfflineChan {
public:
  enum Type_t { kHit = 0, kUnhit = 1, kDead = 2, kFound = 3 };

  Channel(int plane, int cell)
    : geo::OfflineChan(static_cast<unsigned short>(plane), static_cast<unsigned short>(cell))
  {
  }
  void SetDead() { fType = kDead; }
  void SetHit(art::Ptr<rb::CellHit> hit)
  {
    fType = kHit;
    fHit = hit;
  }
  /// The hit belongs to a found track; it is kept but offered no more.
  void MarkHitFound();
  bool EverHit() const { return fType == kHit || fType == kFound; }
  Type_t Type() const { return fType; }
  art::Ptr<rb::CellHit> GetHit() const;

private:
  Type_t fType = kUnhit;
  art::Ptr<rb::CellHit> fHit;
};

class View {
public:
  typedef std::map<int, std::vector<Chunk>> ChunkMap;

  /// The grid of `chits` (all of one view); with `considerBadChans` the bad and low-efficiency
  /// channels of the bad-channel service are dead. Each plane holds its own cells only, from one
  /// cell below the lowest hit cell to one above the highest, where the plane has them.
  View(art::PtrVector<rb::CellHit> chits, bool considerBadChans);

  geo::View_t GeoView() const { return fGeoView; }

  /// Every plane's chunks, reflecting the channel states now.
  ChunkMap MakeChunks() const;

  /// Neighbouring grid planes (all-dead planes stepped over); −1 when there is none or `plane`
  /// is not a grid plane.
  int PrevPlane(unsigned int plane) const;
  int NextPlane(unsigned int plane) const;
  int AdjacentPlane(unsigned int plane, Direction dir) const
  {
    return dir == kDownstream ? NextPlane(plane) : PrevPlane(plane);
  }

  /// A copy of the channel; a dead channel for a position outside the grid.
  dt::Channel Channel(int plane, int cell) const;
  /// The grid's channel itself; the position must lie inside the grid.
  dt::Channel& Channel(int plane, int cell);

  bool Outside(int plane, int cell) const;

  /// The chunks of the run of cells [begin, end) of `plane`.
  std::vector<Chunk> MakeChunkCombos(int plane, int begin, int end) const;

  unsigned int MinCell() const { return fMinCell; }
  const std::set<unsigned int>& Planes() const { return fPlanes; }
  /// Channels held for `plane` (0 for a plane outside the grid).
  unsigned int NChannels(unsigned int plane) const
  {
    return plane < fChans.size() ? static_cast<unsigned int>(fChans[plane].size()) : 0;
  }

private:
  /// The state of a grid cell without copying its channel; kDead outside the grid.
  dt::Channel::Type_t typeAt(int plane, int cell) const
  {
    return Outside(plane, cell) ? dt::Channel::kDead : fChans[plane][cell - fMinCell].Type();
  }

  geo::View_t fGeoView = geo::kXorY;
  unsigned int fMinCell = 0;
  std::vector<std::vector<dt::Channel>> fChans;
  std::set<unsigned int> fPlanes;
};

}  // namespace dt
