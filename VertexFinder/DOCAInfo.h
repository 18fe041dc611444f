// Closest approach of two tracks taken as infinite lines through their start points along their
// directions: the distance, the midpoint of the two closest points and the cosine of the angle
// between the directions. Parallel lines give a distance of 0 and a midpoint that is not a
// number; a zero direction gives an angle cosine that is not a number.
#pragma once

#include "RecoBase/Track.h"
#include "TVector3.h"

namespace vf {

class DOCAInfo {
public:
  DOCAInfo(rb::Track t1, rb::Track t2);

  /// The lines I1 -> F1 and I2 -> F2.
  void DoCalculation(TVector3 I1, TVector3 I2, TVector3 F1, TVector3 F2);

  TVector3 VertexReco() const { return vertex_reco_; }
  double Doca() const { return doca_; }
  /// Cosine of the opening angle.
  double AngleReco() const;

private:
  TVector3 vertex_reco_;
  TVector3 delta1_;
  TVector3 delta2_;
  double doca_ = 0;
};

}  // namespace vf
