#pragma once

class G4VUserEventInformation {
 public:
  G4VUserEventInformation() = default;
  virtual ~G4VUserEventInformation() = default;
  virtual void Print() const = 0;
};
