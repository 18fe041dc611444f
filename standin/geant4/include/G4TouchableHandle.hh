// G4TouchableHandle: a handle on a touchable. The engine's touchables live as long as its
// geometry, so the handle does not own them; an empty handle (outside the world) is null.
#pragma once

#include "G4VTouchable.hh"

class G4TouchableHandle {
 public:
  G4TouchableHandle() = default;
  G4TouchableHandle(G4VTouchable* t) : fTouchable(t) {}
  G4VTouchable* operator->() const { return fTouchable; }
  G4VTouchable& operator*() const { return *fTouchable; }
  G4VTouchable* operator()() const { return fTouchable; }
  explicit operator bool() const { return fTouchable != nullptr; }
  bool operator==(const G4TouchableHandle& o) const { return fTouchable == o.fTouchable; }
  bool operator!=(const G4TouchableHandle& o) const { return fTouchable != o.fTouchable; }

 private:
  G4VTouchable* fTouchable = nullptr;
};
