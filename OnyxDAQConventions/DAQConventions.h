// Detector identity: the detector ids every package uses and their names in the detector table.
// Names are also the names of the per-detector database schemas, so they are compared exactly.
#pragma once

#include <cstdint>
#include <string>

namespace onyxdaq {
namespace cnv {

enum DetId : int32_t {
  kUNKNOWN_DET = 0,
  kNEARDET = 1,
  kFARDET = 2,
  kROZI = 3,
  kNDSBTEST = 4,
  kTESTBEAM = 5,
  kNDetector = 6,  ///< a count, not a detector; kMOSSDAQ lies above it
  kMOSSDAQ = 7
};

/// The detector table: names by id and ids by name. Static operations only.
class DetInfo {
public:
  /// Name of detector `id`; "Unknown" for every id that is not a real detector (0, 6, negative...).
  static std::string GetName(int id);
  /// Id of the detector named exactly `name` (case-sensitive); 0 for any other text, "Unknown" too.
  static int GetId(const std::string& name);
  /// True for the ids of real detectors (1, 2, 3, 4, 5, 7).
  static bool DetIdOk(int id) { return GetName(id) != "Unknown"; }
  /// True for the names of real detectors.
  static bool DetNameOk(const std::string& name) { return GetId(name) != 0; }
};

}  // namespace cnv
}  // namespace onyxdaq
