// Run summary: the detector and the geometry (base name and full GDML text) a file was made with.
// A run product; the geometry service reloads from it. Field names, types and order are part of
// the event-file format.
#pragma once

#include <string>

#include "OnyxDAQConventions/DAQConventions.h"

namespace sumdata {

class RunData {
public:
  /// Detector 3 (kROZI), base name "unknown", no GDML text.
  RunData();
  RunData(onyxdaq::cnv::DetId detid, const std::string& detfile, std::string gdmlInfo);

  onyxdaq::cnv::DetId DetId() const { return static_cast<onyxdaq::cnv::DetId>(fDetId); }
  std::string DetGeometryBaseName() const { return fDetGeometryBaseName; }
  std::string DetGDMLInfo() const { return fDetGDMLInfo; }

private:
  int fDetId;
  std::string fDetGeometryBaseName;
  std::string fDetGDMLInfo;
};

}  // namespace sumdata
