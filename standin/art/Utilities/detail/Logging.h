#pragma once
// The framework's own messages, in one place: progress reports, warnings, and the logger set-up
// from services.message.

#include "fhiclcpp/ParameterSet.h"

#include <string>

namespace art::detail {
  /// Configures the message facility from the job's services.message table.
  void configureLogging(fhicl::ParameterSet const& message);
  /// Turns debug messages on for every module (--debug).
  void enableDebugLogging();
  /// "Begin processing the Nth record. ..." (category "ArtReport", no header).
  void reportProgress(std::string const& text);
  void logWarning(std::string const& category, std::string const& text);
  void flushLogging();
} // namespace art::detail
