// The generator's analytic flux spectra and the flux-histogram file the "histogram" flux reads
// (one TH1D per flavour, ν per m² per POT per GeV per bin). The "function" flux and the
// `make_flux_histograms` tool share these shapes.
#pragma once

#include <string>
#include <vector>

namespace evgb {

struct FluxShape {
  int pdg = 14;
  double peak = 2.0;   ///< GeV
  double width = 0.5;  ///< GeV
  double norm = 0;     ///< integral over the range, ν per m² per POT
};

/// Default shapes: the far detector's narrow peak near 2 GeV, or the near detector's broader one
/// (`near` true), for νμ, ν̄μ, νe, ν̄e (ντ and ν̄τ have none).
std::vector<FluxShape> DefaultFluxShapes(bool near = false);

/// Flux per GeV in nBins equal bins over [eMin, eMax] of a peak with a soft high-energy tail,
/// exp(-½((E - peak)/width)²) + 0.05 exp(-E/(2 peak)), normalised to shape.norm.
std::vector<double> FluxSpectrum(const FluxShape& shape, double eMin, double eMax, int nBins);

/// Histogram name of a flavour in flux files ("numu", "numubar", "nue", "nuebar", "nutau", "nutaubar").
std::string FluxHistogramName(int pdg);

/// Writes one TH1D per shape to `file` (recreated); false with a message on stderr on failure.
bool WriteFluxHistograms(const std::string& file, const std::vector<FluxShape>& shapes, double eMin, double eMax,
                         int nBins);

}  // namespace evgb
