// mva_train: trains (or, with --bootstrap, writes untrained but bookable) classifier weight
// files from FHiCL recipes. Usage:
//   mva_train [--bootstrap] [--quiet] [--output-dir DIR] [--only NAME] recipe.fcl...
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Trainer.h"

namespace {

int Usage() {
  std::cerr << "usage: mva_train [--bootstrap] [--quiet] [--output-dir DIR] [--only NAME] recipe.fcl...\n";
  return 2;
}

std::string Under(const std::string& dir, const std::string& path) {
  if (dir.empty() || path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(dir) / path).string();
}

}  // namespace

int main(int argc, char** argv) {
  bool bootstrap = false, quiet = false;
  std::string outputDir, only;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bootstrap") {
      bootstrap = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if ((a == "--output-dir" || a == "--only") && i + 1 < argc) {
      (a == "--only" ? only : outputDir) = argv[++i];
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "mva_train: unknown option " << a << "\n";
      return Usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return Usage();
  try {
    std::size_t done = 0;
    for (const std::string& file : files) {
      for (mvatrain::Recipe r : mvatrain::RecipesFromFile(file)) {
        if (!only.empty() && r.name != only) continue;
        r.output = Under(outputDir, r.output);
        r.report = Under(outputDir, r.report);
        if (bootstrap) {
          mvatrain::WriteBootstrap(r);
          if (!quiet) std::cout << "mva_train: bootstrap " << r.output << "\n";
        } else {
          mvatrain::Train(r, mvatrain::ReadEvents(r));
        }
        ++done;
      }
    }
    if (done == 0) {
      std::cerr << "mva_train: no recipe" << (only.empty() ? "" : " named \"" + only + "\"") << " in the given files\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "mva_train: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
