// Timing offsets per data concentrator module (DCM), for one detector and validity-time window.
// Loads at the first query after the window or detector changed; a failed load leaves the cache
// empty (every offset 0) until the next change.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "OnyxDAQConventions/DAQConventions.h"

namespace calib {

class TimingCache {
public:
  struct DelayRec {
    double dcmoffset = 0;  ///< ns
    double sigma = 0;      ///< ns
    double stats = 0;
  };

  TimingCache() = default;
  virtual ~TimingCache() = default;

  /// An empty source reads the database; `key` names the configuration key that named it.
  void SetCSVSource(const std::string& path, const std::string& key = "")
  {
    fCSVSource = path;
    fKey = key;
  }
  void SetTag(const std::string& tag) { fTag = tag; }

  /// A different detector or window (inclusive, s since 1970) clears the offsets; the same
  /// values keep them.
  void SetVldTime(onyxdaq::cnv::DetId det, uint32_t minTime, uint32_t maxTime);

  /// Offset (ns) of DCM `dcm` of `diblock`; 0 when there is none. `time` is not consulted.
  double GetOffset(int dcm, int diblock, uint32_t time, bool isData);
  /// Spread of that offset; 0 for a time outside the window or a DCM without a row.
  double GetSigma(int dcm, int diblock, uint32_t time, bool isData);

  void LoadFromDatabase(bool isData);

  /// The loaded offsets (key diblock * 1000 + DCM).
  const std::map<int, DelayRec>& Records() const { return fMap; }
  bool Initialized() const { return fInitialized; }

private:
  bool fInitialized = false;
  std::string fCSVSource, fKey, fTag;
  onyxdaq::cnv::DetId fCurDet = onyxdaq::cnv::kUNKNOWN_DET;
  uint32_t fMinTime = 4294967294u;
  uint32_t fMaxTime = 0;
  std::map<int, DelayRec> fMap;
};

}  // namespace calib
