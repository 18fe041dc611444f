#pragma once
// The kind of a module, as a plug-in's moduleType() entry point reports it.

#include <string>

namespace art {
  enum class ModuleType { NON_ART, ANALYZER, FILTER, PRODUCER, OUTPUT };
  /// "analyzer", "filter", "producer", "output" or "non-art".
  std::string to_string(ModuleType);
} // namespace art
