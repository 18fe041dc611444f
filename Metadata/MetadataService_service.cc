#include "Metadata/MetadataService.h"

#include <string>
#include <vector>

#include "Metadata/MetadataManager.h"

namespace meta {

MetadataService::MetadataService(const fhicl::ParameterSet& pset, art::ActivityRegistry&) {
  MetadataManager::getInstance().SetEntries(pset.get<std::vector<std::vector<std::string>>>("Entries", {}));
}

}  // namespace meta

DEFINE_ART_SERVICE(meta::MetadataService)
