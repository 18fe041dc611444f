#include "TrackFit/TrackAlg.h"

#include "TrackFit/CosmicTrackAlg.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace trk {

TrackAlg::TrackAlg(const fhicl::ParameterSet& /*pset*/) {}

TrackAlg::~TrackAlg() = default;

std::unique_ptr<TrackAlg> MakeTrackAlg(const std::string& name, const fhicl::ParameterSet& pset)
{
  if (name == "CosmicTrackAlg") return std::make_unique<CosmicTrackAlg>(pset);
  throw cet::exception("TrackAlg") << "unknown track algorithm \"" << name << "\"; the choices are CosmicTrackAlg\n";
}

}  // namespace trk
