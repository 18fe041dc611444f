// All attenuation curves of a detector, loaded from the two attenuation tables (database or CSV)
// at the first lookup, for recorded data or for simulation; hands out the curve that applies to
// a channel. Owns the curves: pointers stay valid until the cache is destroyed.
#pragma once

#include <map>
#include <set>
#include <string>

#include "Calibrator/func/AttenCurve.h"
#include "OnyxDAQConventions/OfflineChan.h"

namespace geo {
class GeometryBase;
}

namespace calib {

class AttenCache {
public:
  struct Key_t {
    int fDet;
    geo::OfflineChan fChan;
    bool operator<(const Key_t& o) const { return fDet != o.fDet ? fDet < o.fDet : fChan < o.fChan; }
  };

  /// `maxDiblock`: highest diblock of the piecewise points load (far-detector data only).
  explicit AttenCache(int maxDiblock = 14);
  virtual ~AttenCache();
  AttenCache(const AttenCache&) = delete;
  AttenCache& operator=(const AttenCache&) = delete;

  /// Setters, effective for the first lookup; empty CSV sources read the database. The keys are
  /// the configuration keys that named the sources, for the messages of a failed load.
  void SetConstsCSVSource(const std::string& consts, const std::string& points, const std::string& constsKey = "",
                          const std::string& pointsKey = "")
  {
    fConstsCSVSource = consts;
    fPointsCSVSource = points;
    fConstsKey = constsKey;
    fPointsKey = pointsKey;
  }
  void SetTag(const std::string& tag) { fTag = tag; }
  void SetMaxDiblock(int d) { fMaxDiblock = d; }

  bool Initialized() const { return fInitialized; }

  /// The data curve of `chan`: the view fallback (plane 1000 + view) when the channel's diblock
  /// has no constants; null for a missing channel of a diblock with constants. Loads for data at
  /// the first lookup.
  const AttenCurve* ForData(const geo::GeometryBase* geom, geo::OfflineChan chan);
  /// The simulation curve of `chan`: near-detector catcher curves (10 + view) where present,
  /// else the per-view curve (view, cell); null when neither exists. Loads for simulation at the
  /// first lookup.
  const AttenCurve* ForMC(const geo::GeometryBase* geom, geo::OfflineChan chan);

  /// Loads once for the given kind.
  void Fill(const geo::GeometryBase* geom, bool isData);
  /// Stores `curve` (taking ownership) under its (detector, channel), replacing any curve there.
  void Add(AttenCurve* curve);
  /// The curve of (detector, channel), or null.
  const AttenCurve* Get(int det, geo::OfflineChan chan) const;
  void LoadFromDatabase(const geo::GeometryBase* geom, bool isData);

  /// Number of curves held.
  std::size_t Size() const { return fMap.size(); }

private:
  int fMaxDiblock;
  std::string fConstsCSVSource, fPointsCSVSource;
  std::string fConstsKey, fPointsKey;
  std::string fTag;
  bool fInitialized = false;
  std::map<Key_t, AttenCurve*> fMap;
  std::set<int> fDiblocks;
};

}  // namespace calib
