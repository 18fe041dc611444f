#include "Metadata/MetadataManager.h"

#include "cetlib_except/exception.h"

namespace meta {

MetadataManager& MetadataManager::getInstance() {
  static MetadataManager* instance = new MetadataManager;  // never destroyed on purpose
  return *instance;
}

void MetadataManager::SetEntries(const std::vector<std::vector<std::string>>& entries) {
  std::map<std::string, std::string> fresh;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].size() != 2)
      throw cet::exception("MetadataService") << "Entries[" << i << "] has " << entries[i].size()
                                              << " strings; each entry is one [key, value] pair\n";
    if (!fresh.emplace(entries[i][0], entries[i][1]).second)
      throw cet::exception("MetadataService") << "Entries: key \"" << entries[i][0] << "\" is given twice\n";
  }
  fMetadata = std::move(fresh);
}

}  // namespace meta
