// The peak fit of a muon-response window projection, shared by the absolute-scale analyzer and
// the scale writer so that both give the same MEU from the same histogram.
#pragma once

class TH1;

namespace calib {

/// Gaussian "[0]*TMath::Gaus(x,[1],[2])" fitted ("RQ") from the peak bin over mean +/- f x RMS
/// (f = 0.2 for the truth projection, 0.5 otherwise; the range starts at 0 at the lowest).
/// Returns the fitted mean and sets `error` to its fit error.
double fitMEU(TH1* projection, double& error, bool isTrue);

}  // namespace calib
