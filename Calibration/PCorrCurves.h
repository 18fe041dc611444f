// The particle correction curves: one TGraph per particle type of (threshold in MeV, percentage
// of the deposited energy in cells above it), made by pcorr_curves_maker from the weighted
// deposit histograms of ParticleCorrections and read by TestParticleCorrections
// ("pcorr_curves.root"; docs/calibration.md).
#pragma once

#include "TGraph.h"

namespace calib {

/// 100 / y of the first point (in stored order) whose x is above `thresh`; 1 when none is.
inline double corr(const TGraph* g, double thresh)
{
  for (int i = 0; i < g->GetN(); ++i)
    if (g->GetX()[i] > thresh) return 100 / g->GetY()[i];
  return 1;
}

}  // namespace calib
