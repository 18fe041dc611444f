// Pairs the two-dimensional prongs of the x and y views into three-dimensional prongs by comparing
// the calibrated energy profiles of both views along a trial prong (Kuiper statistic).
#pragma once

#include <utility>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "RecoBase/Prong.h"
#include "TVector3.h"
#include "fhiclcpp/ParameterSet.h"

namespace fuzz {

class ViewMatchAlg {
public:
  explicit ViewMatchAlg(const fhicl::ParameterSet& pset);

  /// Reads no key.
  void reconfigure(const fhicl::ParameterSet& pset);

  /// Replaces the loaded prongs: kX ones to fXProngs, kY ones to fYProngs, kXorY ones ignored.
  void LoadProngs(std::vector<rb::Prong> prongs);

  /// Fills fMatchedProngs and fUnmatchedProngs; needs the geometry and calibrator services.
  void Matching();

  /// The trial prong of a pair; its unit direction and start go through the pointers.
  rb::Prong MakeTestProng(const rb::Prong& xprong, const rb::Prong& yprong, TVector3* newDir, TVector3* vert);

  /// Energy profile (position along the line, energy share) of the trial prong's hits of `view`,
  /// sorted; the calibrated total goes to *total.
  std::vector<std::pair<double, double>> CalcEnergyProfile(rb::Prong prong, TVector3 dir, TVector3 start,
                                                           double* total, geo::View_t view);

  /// Best Kuiper statistic over 49 shifts about `shift`; -1 when a total is not positive.
  double KuiperTest(std::vector<std::pair<double, double>> xlist, std::vector<std::pair<double, double>> ylist,
                    double shift, double xgev, double ygev);

  /// The direction of a pair of view directions (each a unit vector in its view).
  static TVector3 PairDirection(const TVector3& xdir, const TVector3& ydir);

  std::vector<rb::Prong> fXProngs;
  std::vector<rb::Prong> fYProngs;
  std::vector<rb::Prong> fMatchedProngs;
  std::vector<rb::Prong> fUnmatchedProngs;
  std::vector<double> ksshift;
};

}  // namespace fuzz
