// The least-squares engine behind TH1::Fit and TGraph::Fit (internal to root_hist).
//
// χ² = Σ ((y − f(x)) / σ)² over the points handed in. Polynomials ("polN", fixed parameters
// allowed) are solved in closed form; other functions by GSL's Levenberg–Marquardt trust-region
// solver. Parameter errors are √diag((JᵀWJ)⁻¹) (UP = 1).
#pragma once

#include <vector>

#include "Rtypes.h"

class TF1;

namespace onyx::root_hist {

struct FitPoint {
  Double_t fX;
  Double_t fY;
  Double_t fInvSigma;  // 1/σ, or 1 for unweighted points
};

struct FitOptions {
  Bool_t fQuiet = kFALSE;     // "Q"
  Bool_t fUseRange = kFALSE;  // "R"
  Bool_t fBound = kFALSE;     // "B": keep the start values of predefined functions
};

/// Parses a fit option string (case-insensitive; unknown letters are ignored).
FitOptions ParseFitOptions(Option_t* option);

/// The fit range: [xmin, xmax] when xmin < xmax, else the function range with "R", else
/// [axisMin, axisMax].
void FitRange(const TF1& f1, const FitOptions& options, Double_t xmin, Double_t xmax, Double_t axisMin,
              Double_t axisMax, Double_t& lo, Double_t& hi);

/// Fits `f1` to `data` and stores parameters, errors, χ², NDF and the number of points in
/// it. `spacing` is the histogram bin width (or the mean point spacing) for the start values
/// of predefined functions. With `scaleErrors` (points without errors) the parameter errors
/// are scaled by √(χ²/NDF). Returns 0 when converged, 4 when not (or when the parameters are
/// not determined by the data), -1 without data or with an unusable function.
Int_t FitFunction(TF1& f1, const std::vector<FitPoint>& data, const FitOptions& options, Double_t spacing,
                  Bool_t scaleErrors);

}  // namespace onyx::root_hist
