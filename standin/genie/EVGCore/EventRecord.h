// The generator's event record as handed to its users (the particle record with its summary).
#pragma once

#include "GHEP/GHepRecord.h"

namespace genie {

class EventRecord : public GHepRecord {
public:
  EventRecord() = default;
};

}  // namespace genie
