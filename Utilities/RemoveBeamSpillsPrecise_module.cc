// util::RemoveBeamSpillsPrecise: drops data events within a window of a beam spill, the spill's
// time within its second taken from two timing devices, seven candidate seconds around the trigger.
#include <cmath>

#include "Utilities/BeamSpillVeto.h"
#include "art/Framework/Core/ModuleMacros.h"

namespace util {

class RemoveBeamSpillsPrecise : public BeamSpillVeto {
public:
  explicit RemoveBeamSpillsPrecise(const fhicl::ParameterSet& pset)
    : BeamSpillVeto(pset, "RemoveBeamSpillsPrecise", 100000) {}

protected:
  double closestSpill(double t, double tof) override
  {
    double a = 0, b = 0;
    fFolder->GetNamedData(t, "G:EA9SCT,G:E8FSCT", &a, &b);
    double closest = std::numeric_limits<float>::max();
    for (int k = -3; k <= 3; ++k) {
      const double dt = t - (k + std::round(t) + frac(a) - frac(b)) - tof;
      if (std::fabs(dt) < std::fabs(closest)) closest = dt;
    }
    return closest;
  }
};

}  // namespace util

DEFINE_ART_MODULE(util::RemoveBeamSpillsPrecise)
