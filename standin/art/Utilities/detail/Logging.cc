#include "art/Utilities/detail/Logging.h"

#include "messagefacility/MessageLogger/MessageLogger.h"

namespace art::detail {
  void
  configureLogging(fhicl::ParameterSet const& message)
  {
    mf::StartMessageFacility(message, "art");
  }

  void
  enableDebugLogging()
  {
    mf::SetDebug(true);
  }

  void
  reportProgress(std::string const& text)
  {
    mf::LogVerbatim("ArtReport") << text;
  }

  void
  logWarning(std::string const& category, std::string const& text)
  {
    mf::LogWarning(category) << text;
  }

  void
  flushLogging()
  {
    mf::FlushMessageLog();
  }
} // namespace art::detail
