#include "TolvBeam/TolvBeam.h"

namespace tolvbeam_ns {

TolvBeam::TolvBeam(fhicl::ParameterSet const&, art::ActivityRegistry&) {}

}  // namespace tolvbeam_ns

DEFINE_ART_SERVICE(tolvbeam_ns::TolvBeam)
