#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"

namespace slid {

ShowerLID::~ShowerLID() = default;
EventLID::~EventLID() = default;

}  // namespace slid
