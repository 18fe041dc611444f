// The service that fills the job metadata (meta::MetadataManager) from the job's configuration.
// Key "Entries": a sequence of [key, value] string pairs (metadata keys such as "online.stream"
// are not FHiCL names, hence pairs rather than a table). A key given twice, or an entry that is
// not a pair, is a configuration error naming it.
#pragma once

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace meta {

class MetadataService {
 public:
  MetadataService(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
};

}  // namespace meta

DECLARE_ART_SERVICE(meta::MetadataService, LEGACY)
