// Shared by the 2-D and 3-D graphics primitives: the bits ROOT's pads read, and the clean-up
// that takes a deleted primitive out of every pad that shows it.
#pragma once

#include "RootPrimitiveCleanup.h"
#include "TObject.h"

namespace ROOT::Internal {
/// Call from a primitive's destructor.
inline void PrimitiveDeleted(TObject* obj) {
  if (obj->TestBit(TObject::kMustCleanup)) NotifyPrimitiveDeleted(obj);
}
}  // namespace ROOT::Internal

/// ROOT's global spelling of the "cannot be picked" bit.
constexpr UInt_t kCannotPick = TObject::kCannotPick;

/// ROOT's "cannot be moved with the mouse" bit of boxes and lines.
constexpr UInt_t kCannotMove = BIT(12);
