#include "StreamUnpacker/OnyxInputDriverBase.h"

#include <utility>

#include "cetlib_except/exception.h"

namespace daq2raw {

OnyxInputDriverBase::OnyxInputDriverBase(std::string name) : fName(std::move(name)) {}

OnyxInputDriverBase::~OnyxInputDriverBase() = default;

std::string OnyxInputDriverBase::getDetectorGDML(int det) const
{
  switch (det) {
  case 1: return "neardet-2013";
  case 2: return "fardet-2013";
  case 3: return "rozi-2010";
  default:
    throw cet::exception("OnyxInputDriverBase")
        << "no geometry file for detector id " << det << " (known: 1 near, 2 far, 3 ROZI)\n";
  }
}

}  // namespace daq2raw
