// The attenuation fit of the project's constants tool (atten_fit): mean photo-electrons per cm
// of a channel (or of a view's cell number) in bins of the curve coordinate, fitted with
// E(w) = A (e^{w/lambda} + e^{-(1.5 L + w)/lambda}) + B (docs/calibration-response.md).
#pragma once

#include <vector>

#include "Calibrator/func/AttenCurve.h"

namespace calib {

/// Sums of pe/path per bin of the curve coordinate over [-L/2, L/2]; or, truth-weighted (on
/// simulation), photo-electrons per true deposit: a bin's value is then reference × Σpe / Σtrue,
/// the PE per cm of a hit depositing `reference` MeV per cm. The calibration hits' selection
/// (both neighbours in the plane hit) keeps, where the light is low, more hits with extra
/// deposit: their mean true MeV per estimated cm rises there, and a curve of pe / path takes that
/// rise for attenuation (calibrated energies too low there by the same factor). A profile holds
/// one kind of fill.
class AttenProfile {
public:
  AttenProfile() = default;
  AttenProfile(double cellLength, int nbins);
  /// Adds one hit's pe / path at curve coordinate w (cm); outside the cell it is dropped.
  void Fill(double w, double pePerCm);
  /// Adds one hit's pe and true deposit (MeV, > 0) at curve coordinate w (cm).
  void FillTruth(double w, double pe, double trueMeV);
  /// The deposit per cm (MeV/cm) a truth-weighted profile's bins are scaled to.
  void SetReference(double mevPerCm) { fReference = mevPerCm; }
  bool TruthWeighted() const { return fTruth; }
  long NHits() const { return fN; }

  struct Bin {
    double w, mean, error;  ///< bin centre (cm), mean PE/cm, its standard error
    long n;
  };
  /// Bins with at least two hits, ascending w (truth-weighted: the error of the ratio estimator).
  std::vector<Bin> Populated() const;
  double CellLength() const { return fL; }

private:
  double fL = 0;
  std::vector<double> fSum, fSum2;
  std::vector<double> fTrue, fTrue2, fCross;  ///< truth-weighted: Σtrue, Σtrue², Σpe·true
  std::vector<long> fCount;
  long fN = 0;
  bool fTruth = false, fPlain = false;
  double fReference = 1;
};

/// Fits `profile` into `curve` (initialised, no roll-off: edges at half the cell length,
/// coefficients 0; one interpolation point measured / fit per populated bin; chisq = mean
/// squared relative residual of the bins). A free fit that does not converge (a response that
/// changes little along a short cell) is replaced by a scan of lambda with A and B solved at each
/// step. False (curve untouched) with fewer than 4 populated bins, no usable fit or a curve not
/// positive over the bins. `lambdaError` is the fit error of lambda (the scan's chi-square + 1).
bool FitAttenuation(const AttenProfile& profile, AttenCurve& curve, double* lambdaError = nullptr);

}  // namespace calib
