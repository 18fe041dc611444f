// Threshold correction per view, cell and position along the cell, as the polynomial whose terms
// the file "Calibration/thresh_fits_nd.root" / "..._fd.root" (tree "tree") lists per view.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/GeoView.h"

namespace calib {

class ThresholdCorrMap {
public:
  /// Loads the near (id 1) or far (id 2) detector's file from FW_SEARCH_PATH. Throws
  /// cet::exception "ThresholdCorrMap" quoting the failed condition: another detector, no file
  /// on the path ("!fname.empty()"), not a readable ROOT file ("!corrFile.IsZombie()"), a file
  /// without the tree or a branch, or an entry of a view other than 0 and 1 (named).
  explicit ThresholdCorrMap(onyxdaq::cnv::DetId det);
  /// Reads `path` directly.
  ThresholdCorrMap(onyxdaq::cnv::DetId det, const std::string& path);

  /// The correction at `w` (cm, clamped to [-765, 765]) of `cell` in `view` (kX or kY; another
  /// view throws).
  double ThresholdCorrAt(geo::View_t view, int cell, double w) const;

  struct Coeffs {
    int wpow, cellpow, modpow, startpow, midpow, endpow;
    double coeff;
  };
  std::array<std::vector<Coeffs>, 2> fCoeffs;

  /// The file name of detector `det` on the search path ("" for another detector).
  static std::string FileName(onyxdaq::cnv::DetId det);

private:
  void Load(const std::string& fname);
};

}  // namespace calib
