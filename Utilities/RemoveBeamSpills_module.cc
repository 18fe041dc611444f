// util::RemoveBeamSpills: drops data events within a window of a beam spill, the spill's
// second taken from one timing device read half a second after the trigger.
#include <cmath>

#include "Utilities/BeamSpillVeto.h"
#include "art/Framework/Core/ModuleMacros.h"

namespace util {

class RemoveBeamSpills : public BeamSpillVeto {
public:
  explicit RemoveBeamSpills(const fhicl::ParameterSet& pset) : BeamSpillVeto(pset, "RemoveBeamSpills", 2000) {}

protected:
  double closestSpill(double t, double tof) override
  {
    double v = 0;
    fFolder->GetNamedData(t + 0.5, "G:EA9SNC", &v);
    double closest = std::numeric_limits<float>::max();
    for (int k = 0; k <= 1; ++k) {
      const double dt = t - (k + std::round(t) - v) - tof;
      if (std::fabs(dt) < std::fabs(closest)) closest = dt;
    }
    return closest;
  }
};

}  // namespace util

DEFINE_ART_MODULE(util::RemoveBeamSpills)
