#pragma once
// The art program's command line and how it changes the job configuration.

#include "fhiclcpp/ParameterSet.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace art::detail {
  struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  struct CommandLine {
    std::string configFile;
    std::vector<std::string> sources; // -s (repeatable), -S list file, trailing arguments
    std::string output;               // -o
    std::string tfileName;            // -T
    long maxEvents = -2;              // -n (-2: not given)
    long skipEvents = -1;             // --nskip
    long firstEvent = -1;             // -e
    std::string processName;          // --process-name
    std::string configOut;            // --config-out
    std::string debugConfig;          // --debug-config
    bool debug = false, trace = false, help = false;
  };

  /// Parses argv; throws UsageError for unknown options, missing values and a missing -c.
  CommandLine parseCommandLine(int argc, char** argv);
  /// The --help text.
  std::string usage();
  /// Applies the options to the configuration (source files and counts, output file, TFileService
  /// file, process name). Throws cet::exception("Configuration") when they cannot be applied.
  void applyCommandLine(CommandLine const&, fhicl::ParameterSet& config);
} // namespace art::detail
