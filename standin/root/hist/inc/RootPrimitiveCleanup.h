// The link between drawable objects (histograms, graphs, functions) and the pads that list
// them: a pad marks an object it records with kMustCleanup, and the object's destructor then
// tells the graphics layer, which drops it from every pad. Without a graphics layer nothing
// is installed and nothing happens.
#pragma once

#include "TObject.h"

namespace ROOT {
namespace Internal {

using PrimitiveCleanup_t = void (*)(TObject* obj);

/// Installs the graphics layer's cleanup (nullptr removes it).
void SetPrimitiveCleanup(PrimitiveCleanup_t cleanup);
/// Called by the destructors of drawable classes for objects marked kMustCleanup.
void NotifyPrimitiveDeleted(TObject* obj);

}  // namespace Internal
}  // namespace ROOT
