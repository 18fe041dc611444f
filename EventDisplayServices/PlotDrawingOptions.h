// evd::PlotDrawingOptions: one description per pad of the plot view.
#pragma once

#include <string>
#include <vector>

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace evd {

class PlotDrawingOptions {
public:
  // The form with a registry is the one art uses to create the service; the explicit one needs
  // only a parameter set.
  PlotDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit PlotDrawingOptions(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  // Position in the list is the pad's index; it is empty when the key is absent.
  std::vector<std::string> fPadDescription;
};

}  // namespace evd

DECLARE_ART_SERVICE(evd::PlotDrawingOptions, LEGACY)
