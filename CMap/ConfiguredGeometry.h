// The geometry service of the job, when the job configures one. Services that follow the
// geometry's detector ask for it in their constructor: that builds the geometry first, so its
// pre-begin-run hook (which loads the run's geometry) runs before theirs.
#pragma once

#include "Geometry/Geometry.h"

#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/Exception.h"

namespace cmap {

/// The geometry service, or nullptr when the job does not configure it. Other failures of its
/// construction pass through.
inline geo::Geometry* ConfiguredGeometry()
{
  try {
    return art::ServiceHandle<geo::Geometry>().get();
  } catch (const art::Exception& e) {
    if (e.categoryCode() == art::errors::ServiceNotFound) return nullptr;
    throw;
  }
}

}  // namespace cmap
