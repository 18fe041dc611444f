// template_library_packer: the library file and its head files from the library event trees,
// and their checker.
//
//   template_library_packer pack --trees DIR --out DIR [--downsample F]
//       [--charge-power P --decay-rate R] [--plane-scale S --cell-scale S --decay-power D --exp-mode 0|1]
//       [--heads H --children L --seed S] [--split I/K] [--repeat K] [--base ADDR]
//   template_library_packer verify DIR [--base ADDR]
//
// File layouts, defaults and the heads algorithm: docs/template-matching.md.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "LEM/func/DistanceMap.h"
#include "LEM/func/Library.h"
#include "LEM/func/LibraryFiles.h"

#include "TChain.h"
#include "cetlib_except/exception.h"

namespace {

int Usage() {
  std::cerr << "usage: template_library_packer pack --trees DIR --out DIR [--downsample F]\n"
               "         [--charge-power P --decay-rate R] [--plane-scale S --cell-scale S --decay-power D --exp-mode 0|1]\n"
               "         [--heads H --children L --seed S] [--split I/K] [--repeat K] [--base ADDR]\n"
               "       template_library_packer verify DIR [--base ADDR]\n";
  return 2;
}

struct Args {
  std::map<std::string, std::string> opts;
  std::string positional;
};

/// Options "--key value"; false (with a message) on an unknown key or a missing value.
bool Parse(int argc, char** argv, const std::map<std::string, std::string>& known, Args& a) {
  a.opts = known;
  for (int i = 2; i < argc; ++i) {
    const std::string k = argv[i];
    if (k.rfind("--", 0) != 0) {
      if (!a.positional.empty()) {
        std::cerr << "template_library_packer: unexpected argument " << k << "\n";
        return false;
      }
      a.positional = k;
      continue;
    }
    if (!known.count(k.substr(2))) {
      std::cerr << "template_library_packer: unknown option " << k << "\n";
      return false;
    }
    if (i + 1 >= argc) {
      std::cerr << "template_library_packer: option " << k << " needs a value\n";
      return false;
    }
    a.opts[k.substr(2)] = argv[++i];
  }
  return true;
}

double Number(const Args& a, const std::string& key) {
  const std::string& v = a.opts.at(key);
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (v.empty() || *end) throw cet::exception("LEM") << "option --" << key << ": \"" << v << "\" is not a number";
  return d;
}

char* Address(const Args& a) {
  const std::string& v = a.opts.at("base");
  char* end = nullptr;
  const unsigned long long x = std::strtoull(v.c_str(), &end, 0);
  if (v.empty() || *end || x % 4096)
    throw cet::exception("LEM") << "option --base: \"" << v << "\" is not an address that is a multiple of 4096";
  return reinterpret_cast<char*>(x);
}

std::string Hex(const void* p) {
  std::ostringstream os;
  os << "0x" << std::hex << reinterpret_cast<uintptr_t>(p);
  return os.str();
}

int Pack(const Args& a) {
  if (a.opts.at("trees").empty() || a.opts.at("out").empty()) return Usage();
  const auto t0 = std::chrono::steady_clock::now();
  const std::string trees = a.opts.at("trees"), out = a.opts.at("out");
  const int factor = int(Number(a, "downsample"));
  const int H = int(Number(a, "heads")), L = int(Number(a, "children")), repeat = int(Number(a, "repeat"));
  const uint64_t seed = uint64_t(Number(a, "seed"));
  if (factor < 0 || factor > 7 || H < 0 || L < 1 || repeat < 1)
    throw cet::exception("LEM") << "options out of range: --downsample in [0, 7], --heads >= 0, --children >= 1, --repeat >= 1";
  int splitI = 0, splitK = 1;
  if (std::sscanf(a.opts.at("split").c_str(), "%d/%d", &splitI, &splitK) != 2)
    throw cet::exception("LEM") << "option --split: \"" << a.opts.at("split") << "\" is not I/K";
  char* base = Address(a);

  // The weighting and the kernel the library is made with; set before the first image.
  lem::EventSummary::fgChargePower = Number(a, "charge-power");
  lem::EventSummary::fgDecayRate = Number(a, "decay-rate");
  lem::DistanceMap::SetPlaneScale(Number(a, "plane-scale"));
  lem::DistanceMap::SetCellScale(Number(a, "cell-scale"));
  lem::DistanceMap::SetDecayPower(Number(a, "decay-power"));
  lem::DistanceMap::SetExpMode(Number(a, "exp-mode") != 0);

  std::unique_ptr<lem::Library> lib(lem::Library::FromTrees(trees, splitI, splitK, factor));
  std::filesystem::create_directories(out);
  lem::WriteLibraryFile(*lib, out + "/map.bin", base, repeat);
  const int N = int(lib->NEvents()) * repeat;
  const lem::HeadTables heads = lem::ChooseHeads(*lib, H, L, seed);
  // Tiled copies are named by the heads of their original (the first copy).
  lem::WriteHeadsFile(heads, out + "/heads_map.bin");
  lem::WriteHeadsTransposeFile(heads, N, out + "/heads_map_transpose.bin");
  const int uncovered = lem::UncoveredEvents(heads, N);

  std::ofstream info(out + "/library-info.txt");
  info << std::setprecision(17);
  info << "N " << N << "\n"
       << "downsample " << factor << "\n"
       << "charge-power " << lem::EventSummary::fgChargePower << "\n"
       << "decay-rate " << lem::EventSummary::fgDecayRate << "\n"
       << "plane-scale " << lem::DistanceMap::fgPlaneScale << "\n"
       << "cell-scale " << lem::DistanceMap::fgCellScale << "\n"
       << "decay-power " << lem::DistanceMap::fgDecayPower << "\n"
       << "exp-mode " << lem::DistanceMap::fgExpMode << "\n"
       << "heads " << heads.heads.size() << "\n"
       << "children " << heads.L << "\n"
       << "seed " << seed << "\n"
       << "split " << splitI << "/" << splitK << "\n"
       << "repeat " << repeat << "\n"
       << "base " << Hex(base) << "\n";
  for (const char* f : {"lem_hist_sig.root", "lem_hist_bkg.root", "lem_hist_enrich.root"}) {
    TChain c("makelib/tree");
    c.Add((trees + "/" + f).c_str());
    info << "source " << std::filesystem::absolute(trees + "/" + f).string() << " " << c.GetEntries() << "\n";
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::cout << "Packed " << N << " events (" << lib->Summary() << ") for " << Hex(base) << " into " << out << "\n"
            << heads.heads.size() << " heads of " << heads.L << " children; " << (N - uncovered) << " of " << N
            << " events in some head's list (" << uncovered << " in none)\n"
            << "took " << std::fixed << std::setprecision(2) << secs << " s\n";
  return 0;
}

int Verify(const Args& a) {
  if (a.positional.empty()) return Usage();
  const std::string err = lem::VerifyLibraryDir(a.positional, Address(a));
  if (!err.empty()) {
    std::cerr << "template_library_packer verify: " << err << "\n";
    return 1;
  }
  std::cout << "template_library_packer verify: " << a.positional << " is consistent\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  try {
    Args a;
    if (cmd == "pack") {
      if (!Parse(argc, argv,
                 {{"trees", ""}, {"out", ""}, {"downsample", "1"}, {"charge-power", "0.5"}, {"decay-rate", "0"},
                  {"plane-scale", "3.5"}, {"cell-scale", "10.5"}, {"decay-power", "-0.25"}, {"exp-mode", "0"},
                  {"heads", "100"}, {"children", "2000"}, {"seed", "1"}, {"split", "0/1"}, {"repeat", "1"},
                  {"base", Hex(lem::kLibAddr)}},
                 a))
        return Usage();
      return Pack(a);
    }
    if (cmd == "verify") {
      if (!Parse(argc, argv, {{"base", Hex(lem::kLibAddr)}}, a)) return Usage();
      return Verify(a);
    }
  } catch (const std::exception& e) {
    std::cerr << "template_library_packer: " << e.what() << "\n";
    return 1;
  }
  return Usage();
}
