// Client of the accelerator beam database: hands out folders of device readings. The readings come
// from a local spill file named by the URL (docs/beam-spill-file.md); there is no network access.
#pragma once

#include "TolvBeam/BeamFolder.h"
#include "TolvBeam/WebAPIException.h"

#include "art/Framework/Services/Registry/ServiceMacros.h"

#include <memory>
#include <string>

namespace art {
class ActivityRegistry;
}
namespace fhicl {
class ParameterSet;
}

namespace tolvbeam_ns {

class TolvBeam {
public:
  TolvBeam() = default;
  /// The framework service (key "TolvBeam"); it takes no configuration keys.
  TolvBeam(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg);

  /// A folder of bundle `bundle` reading the spill file that `url` names ("file:PATH",
  /// "file://PATH" or a plain path; a relative path is looked up in the working directory, then
  /// in each directory of FW_SEARCH_PATH), taking spills within `window` seconds of a read's
  /// time. Throws WebAPIException for another URL scheme, a window that is not positive, or a
  /// spill file that is missing or malformed.
  std::unique_ptr<BeamFolder> getBeamFolder(std::string bundle, std::string url, double window);

  /// The file that `url` names, resolved as getBeamFolder does; throws WebAPIException when
  /// there is none.
  static std::string ResolveURL(const std::string& url);
};

}  // namespace tolvbeam_ns

DECLARE_ART_SERVICE(tolvbeam_ns::TolvBeam, LEGACY)
