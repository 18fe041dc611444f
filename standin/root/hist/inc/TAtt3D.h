// TAtt3D: ROOT's marker base of 3-D histograms (no data).
#pragma once

#include "Rtypes.h"

class TAtt3D {
 public:
  TAtt3D() = default;
  virtual ~TAtt3D() = default;

  ClassDef(TAtt3D, 1)
};
