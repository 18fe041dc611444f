#pragma once

#include "globals.hh"

class G4VUserTrackInformation {
 public:
  G4VUserTrackInformation() = default;
  virtual ~G4VUserTrackInformation() = default;
  virtual void Print() const {}
};
