// Writes a flux-histogram file for the generator's "histogram" flux: one TH1D per flavour.
//
//   make_flux_histograms --output FILE [--near] [--range EMIN EMAX] [--bins N]
//                        [--shape PDG PEAK WIDTH NORM]...
// Without --shape the default far (or, with --near, near) detector shapes are written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nutools/EventGeneratorBase/GENIE/FluxShapes.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: make_flux_histograms --output FILE [--near] [--range EMIN EMAX] [--bins N] "
               "[--shape PDG PEAK WIDTH NORM]...\n");
  return 2;
}
bool Number(const char* s, double& v) {
  char* end = nullptr;
  v = std::strtod(s, &end);
  return end != s && *end == '\0';
}
}  // namespace

int main(int argc, char** argv) {
  std::string output;
  bool near = false;
  double eMin = 0, eMax = 20, bins = 200;
  std::vector<evgb::FluxShape> shapes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--output" && i + 1 < argc) output = argv[++i];
    else if (a == "--near") near = true;
    else if (a == "--range" && i + 2 < argc) {
      if (!Number(argv[i + 1], eMin) || !Number(argv[i + 2], eMax)) return Usage();
      i += 2;
    } else if (a == "--bins" && i + 1 < argc) {
      if (!Number(argv[++i], bins)) return Usage();
    } else if (a == "--shape" && i + 4 < argc) {
      double pdg, peak, width, norm;
      if (!Number(argv[i + 1], pdg) || !Number(argv[i + 2], peak) || !Number(argv[i + 3], width) ||
          !Number(argv[i + 4], norm))
        return Usage();
      shapes.push_back({static_cast<int>(pdg), peak, width, norm});
      i += 4;
    } else {
      return Usage();
    }
  }
  if (output.empty() || !(eMax > eMin) || eMin < 0 || bins < 1 || bins > 1e6) return Usage();
  for (const auto& s : shapes)
    if (!(s.peak > 0) || !(s.width > 0) || !(s.norm >= 0)) {
      std::fprintf(stderr, "make_flux_histograms: flavour %d needs positive peak and width and norm >= 0\n", s.pdg);
      return 2;
    }
  if (shapes.empty()) shapes = evgb::DefaultFluxShapes(near);
  return evgb::WriteFluxHistograms(output, shapes, eMin, eMax, static_cast<int>(bins)) ? 0 : 1;
}
