// Any byte string given to the GDML reader yields a geometry or an error message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TGDMLParse.h"
#include "TGeoManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGeoManager::SetVerboseLevel(0);
  std::string error;
  auto geom = TGDMLParse::ParseText(std::string(reinterpret_cast<const char*>(data), size), "fuzz", error);
  if (geom) geom->FindNode(0, 0, 0);
  return 0;
}
