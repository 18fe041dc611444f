// Division of the hits that several prongs of a slice hold in common: each sharing prong gets a
// share that grows with its total PE and falls as exp(-ExpConst * d) with the distance d from
// the hit's cell axis to the prong's axis; the shares of a hit add up to 1 and become its weights.
#pragma once

#include <vector>

#include "RecoBase/Prong.h"
#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace geo {
class GeometryBase;
}

namespace slid {

class DeconvolveAlg {
public:
  explicit DeconvolveAlg(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  /// Sets the weights of the hits the prongs share; `totpe` holds one total PE per prong. Hits
  /// no other prong holds keep their weights. When every share of a hit is 0 (no PE, or an
  /// underflow) the prongs that can see the hit share it equally.
  void GetWeights(std::vector<rb::Prong>& prongs, const std::vector<float>& totpe) const;
  /// The same with the geometry given (framework-free callers and tests).
  void GetWeights(const geo::GeometryBase& geom, std::vector<rb::Prong>& prongs, const std::vector<float>& totpe) const;

  /// Distance (cm) from the hit's cell axis to the prong's axis; 9999 for a one-view prong and a
  /// hit of the other view.
  float DistanceToCore(art::Ptr<rb::CellHit> hit, const rb::Prong& prong) const;

  /// The same distance with the geometry given (framework-free callers and tests).
  static float DistanceToCore(const geo::GeometryBase& geom, const rb::CellHit& hit, const rb::Prong& prong);

private:
  float fExpConst = 0;
};

}  // namespace slid
