// Process-wide job metadata: a key-to-value map of strings that the summary producer copies into
// its file at end of job. Created on first use and never destroyed, so it is usable from any
// end-of-job hook whatever the order of static destruction.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace meta {

class MetadataManager {
 public:
  static MetadataManager& getInstance();

  /// A copy: readers never change the held map.
  std::map<std::string, std::string> GetMetadata() const { return fMetadata; }
  void SetMetadata(const std::string& key, const std::string& value) { fMetadata[key] = value; }
  void Clear() { fMetadata.clear(); }
  /// Replaces the map with `entries`, each one [key, value] pair; throws cet::exception
  /// "MetadataService" naming the entry when one is not a pair or a key is given twice (the map
  /// is then unchanged).
  void SetEntries(const std::vector<std::vector<std::string>>& entries);

  MetadataManager(const MetadataManager&) = delete;
  MetadataManager& operator=(const MetadataManager&) = delete;

 private:
  MetadataManager() = default;
  std::map<std::string, std::string> fMetadata;
};

}  // namespace meta
