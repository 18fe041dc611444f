// The shower-identification record of one slice: the network outputs of the slice's leading
// (most energetic) reclustered shower, Value without and ValueWithE with the energy inputs.
#pragma once

#include <vector>

#include "RecoBase/PID.h"

namespace slid {

class EventLID : public rb::PID {
public:
  EventLID() = default;
  EventLID(int pdg, double val, float valWithE) : rb::PID(pdg, val), fPIDWithE(valWithE) {}
  ~EventLID();

  float ValueWithE() const { return fPIDWithE; }
  void SetValueWithE(float v) { fPIDWithE = v; }

protected:
  float fPIDWithE = 0;
};

}  // namespace slid
