// TVirtualGeoPainter: the geometry's drawing interface. Without graphics only the progress
// display exists, and it shows nothing.
#pragma once

#include "RtypesCore.h"

class TStopwatch;

class TVirtualGeoPainter {
 public:
  virtual ~TVirtualGeoPainter() = default;
  /// Progress of a long operation (`current` of `size`); shows nothing in batch.
  virtual void OpProgress(const char* opname, Long64_t current, Long64_t size, TStopwatch* watch = nullptr,
                          Bool_t last = kFALSE, Bool_t refresh = kFALSE, const char* msg = "");
};
