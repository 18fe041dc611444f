#include "TrackFit/TrackAlg.h"

#include "TrackFit/CosmicTrackAlg.h"
#include "TrackFit/WindowTrackingAlg.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace trk {

TrackAlg::TrackAlg(const fhicl::ParameterSet& /*pset*/) {}

TrackAlg::~TrackAlg() = default;

std::unique_ptr<TrackAlg> MakeTrackAlg(const std::string& name, const fhicl::ParameterSet& pset)
{
  if (name == "WindowTrackingAlg") return std::make_unique<WindowTrackingAlg>(pset);
  if (name == "CosmicTrackAlg") return std::make_unique<CosmicTrackAlg>(pset);
  throw cet::exception("TrackAlg") << "unknown track algorithm \"" << name << "\"; the choices are WindowTrackingAlg and CosmicTrackAlg\n";
}

}  // namespace trk
