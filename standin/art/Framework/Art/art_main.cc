// The art program: runs one job described by a FHiCL file.
//
// Exit status: 0 success; 88 bad command line; 90 configuration file not found or not parsed;
// the code of an art::Exception (e.g. 6 ProductNotFound, 9 Configuration, 20 FileOpenError);
// 65 another cet::exception; 66 a std::exception; 67 anything else; 68 std::bad_alloc.

#include "art/Framework/Art/detail/CommandLine.h"
#include "art/Framework/EventProcessor/EventProcessor.h"
#include "art/Utilities/detail/Logging.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib/filepath_maker.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <fstream>
#include <iostream>
#include <new>

namespace {
  int
  reportFailure(int status, std::string const& kind, std::string const& text)
  {
    std::cerr << "%MSG-s ArtException:  PostEndJob\n"
              << kind << " caught in art\n"
              << text << (text.empty() || text.back() == '\n' ? "" : "\n") << "%MSG\n"
              << "Art has completed and will exit with status " << status << ".\n";
    return status;
  }

  bool
  writeConfig(fhicl::ParameterSet const& config, std::string const& file)
  {
    std::ofstream out(file);
    out << config.to_indented_string() << '\n';
    if (!out) {
      std::cerr << "art: cannot write the configuration to " << file << '\n';
      return false;
    }
    return true;
  }
} // namespace

int
main(int argc, char** argv)
{
  art::detail::CommandLine cl;
  try {
    cl = art::detail::parseCommandLine(argc, argv);
  }
  catch (art::detail::UsageError const& e) {
    std::cerr << "art: " << e.what() << "\nTry 'art --help'.\n";
    return 88;
  }
  if (cl.help) {
    std::cout << art::detail::usage();
    return 0;
  }

  fhicl::ParameterSet config;
  try {
    cet::filepath_first_absolute_or_lookup_with_dot maker("FHICL_FILE_PATH");
    config = fhicl::ParameterSet::make(cl.configFile, maker);
  }
  catch (cet::exception const& e) {
    std::cerr << "art: failed to process the configuration file " << cl.configFile << ":\n" << e.what();
    return 90;
  }

  try {
    art::detail::applyCommandLine(cl, config);
  }
  catch (cet::exception const& e) {
    std::cerr << "art: " << e.what();
    return 88;
  }

  if (!cl.debugConfig.empty()) {
    if (!writeConfig(config, cl.debugConfig))
      return 1;
    std::cerr << "art: the processed configuration was written to " << cl.debugConfig << '\n';
    return 0;
  }
  if (!cl.configOut.empty() && !writeConfig(config, cl.configOut))
    return 1;

  int status = 0;
  try {
    art::EventProcessor::Options options;
    options.trace = cl.trace;
    if (cl.debug)
      art::detail::enableDebugLogging();
    art::EventProcessor ep(config, std::move(options));
    if (cl.debug)
      art::detail::enableDebugLogging();
    ep.runToCompletion();
  }
  catch (art::Exception const& e) {
    status = reportFailure(e.returnCode(), "art::Exception", e.what());
  }
  catch (cet::exception const& e) {
    status = reportFailure(65, "cet::exception", e.what());
  }
  catch (std::bad_alloc const& e) {
    status = reportFailure(68, "std::bad_alloc", e.what());
  }
  catch (std::exception const& e) {
    status = reportFailure(66, "std::exception", e.what());
  }
  catch (...) {
    status = reportFailure(67, "Unknown exception", "");
  }
  if (status == 0)
    std::cerr << "Art has completed and will exit with status 0.\n";
  art::detail::flushLogging();
  return status;
}
