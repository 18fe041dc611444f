#include "Calibration/func/MEUFit.h"

#include <algorithm>

#include "TF1.h"
#include "TH1.h"

namespace calib {

double fitMEU(TH1* projection, double& error, bool isTrue)
{
  const int peak = projection->GetMaximumBin();
  const double amplitude = projection->GetBinContent(peak);
  const double mean = projection->GetBinCenter(peak);
  const double rms = projection->GetRMS();
  const double factor = isTrue ? 0.2 : 0.5;
  const double lo = std::max(0.0, mean - factor * rms), hi = mean + factor * rms;
  TF1 fit("fitfunction", "[0]*TMath::Gaus(x,[1],[2])", lo, hi);
  fit.SetParameters(amplitude, mean, rms);
  projection->Fit(&fit, "RQ");
  error = fit.GetParError(1);
  return fit.GetParameter(1);
}

}  // namespace calib
