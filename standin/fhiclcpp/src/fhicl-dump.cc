// fhicl-dump: prints the fully resolved configuration of a FHiCL file.
//   fhicl-dump [-c] file.fcl
// The file is found as given (absolute), else on FHICL_FILE_PATH, else in "."; includes on
// FHICL_FILE_PATH. Exit status 0 on success, 1 on a bad file (the error goes to stderr), 2 on
// bad arguments.
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/make_ParameterSet.h"

#include "cetlib/filepath_maker.h"

#include <cstring>
#include <iostream>

namespace {
void usage(std::ostream& os)
{
  os << "Usage: fhicl-dump [-c] <file.fcl>\n"
        "Prints the fully resolved configuration, one 'key: value' per line.\n";
}
} // namespace

int main(int argc, char** argv)
{
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      usage(std::cout);
      return 0;
    }
    if (arg == "-c" || arg == "--config") {
      if (++i == argc) {
        usage(std::cerr);
        return 2;
      }
      file = argv[i];
    }
    else if (!arg.empty() && arg.front() == '-') {
      std::cerr << "fhicl-dump: unknown option " << arg << "\n";
      usage(std::cerr);
      return 2;
    }
    else if (file.empty()) {
      file = arg;
    }
    else {
      usage(std::cerr);
      return 2;
    }
  }
  if (file.empty()) {
    usage(std::cerr);
    return 2;
  }
  try {
    cet::filepath_first_absolute_or_lookup_with_dot maker("FHICL_FILE_PATH");
    fhicl::ParameterSet ps;
    fhicl::make_ParameterSet(file, maker, ps);
    std::cout << ps.to_indented_string();
    return 0;
  }
  catch (cet::exception const& e) {
    std::cerr << e.what();
    return 1;
  }
  catch (std::exception const& e) {
    std::cerr << "fhicl-dump: " << e.what() << "\n";
    return 1;
  }
}
