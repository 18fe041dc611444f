#include "VertexFinder/DOCAInfo.h"

#include <cmath>

namespace vf {

DOCAInfo::DOCAInfo(rb::Track t1, rb::Track t2)
{
  DoCalculation(t1.Start(), t2.Start(), t1.Start() + t1.Dir(), t2.Start() + t2.Dir());
}

void DOCAInfo::DoCalculation(TVector3 I1, TVector3 I2, TVector3 F1, TVector3 F2)
{
  delta1_ = F1 - I1;
  delta2_ = F2 - I2;
  const TVector3 w = I2 - I1;
  const TVector3 n = delta1_.Cross(delta2_).Unit();
  doca_ = std::abs(w.Dot(n));
  const TVector3 a = delta1_.Cross(n), b = delta2_.Cross(n);
  const double s2 = -a.Dot(w) / a.Dot(delta2_);
  const double s1 = b.Dot(w) / b.Dot(delta1_);
  const TVector3 p1 = I1 + s1 * delta1_, p2 = I2 + s2 * delta2_;
  vertex_reco_ = (p1 + p2) * 0.5;
}

double DOCAInfo::AngleReco() const { return delta1_.Dot(delta2_) / (delta1_.Mag() * delta2_.Mag()); }

}  // namespace vf
