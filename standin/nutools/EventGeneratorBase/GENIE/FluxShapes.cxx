#include "nutools/EventGeneratorBase/GENIE/FluxShapes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TFile.h"
#include "TH1D.h"

namespace evgb {

std::vector<FluxShape> DefaultFluxShapes(bool near) {
  if (near)  // about (810 km / 1 km)^2 times the far flux, and broader
    return {{14, 2.0, 1.0, 5.2e-5}, {-14, 2.2, 1.3, 3.3e-6}, {12, 2.3, 1.5, 4.0e-7}, {-12, 2.5, 1.7, 5.2e-8}};
  return {{14, 2.0, 0.45, 8e-11}, {-14, 2.2, 0.7, 5e-12}, {12, 2.3, 1.0, 6e-13}, {-12, 2.5, 1.2, 8e-14}};
}

std::vector<double> FluxSpectrum(const FluxShape& s, double eMin, double eMax, int nBins) {
  std::vector<double> flux(static_cast<size_t>(nBins));
  const double w = (eMax - eMin) / nBins;
  double sum = 0;
  for (int b = 0; b < nBins; ++b) {
    const double e = eMin + (b + 0.5) * w;
    const double v = std::exp(-0.5 * (e - s.peak) * (e - s.peak) / (s.width * s.width)) + 0.05 * std::exp(-e / (2 * s.peak));
    flux[static_cast<size_t>(b)] = v;
    sum += v * w;
  }
  for (double& v : flux) v *= sum > 0 ? s.norm / sum : 0;
  return flux;
}

std::string FluxHistogramName(int pdg) {
  const char* base = std::abs(pdg) == 12 ? "nue" : std::abs(pdg) == 14 ? "numu" : "nutau";
  return std::string(base) + (pdg < 0 ? "bar" : "");
}

bool WriteFluxHistograms(const std::string& file, const std::vector<FluxShape>& shapes, double eMin, double eMax,
                         int nBins) {
  TFile out(file.c_str(), "RECREATE");
  if (out.IsZombie()) {
    std::fprintf(stderr, "cannot create the flux file %s\n", file.c_str());
    return false;
  }
  for (const FluxShape& s : shapes) {
    const std::string name = FluxHistogramName(s.pdg);
    TH1D h(name.c_str(), (name + " flux;E_{#nu} (GeV);#nu / m^{2} / POT / GeV").c_str(), nBins, eMin, eMax);
    const auto flux = FluxSpectrum(s, eMin, eMax, nBins);
    for (int b = 0; b < nBins; ++b) h.SetBinContent(b + 1, flux[static_cast<size_t>(b)]);
    h.Write();
  }
  out.Close();
  return true;
}

}  // namespace evgb
