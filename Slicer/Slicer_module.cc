// slicer::Slicer: groups the calibrated hits of an event into slices with the "Neighbor" or the
// "Window" algorithm (func/PartitionAlg.h). Puts one std::vector<rb::Cluster>: the slices, then
// the noise slice, flagged and last, also when empty.
#include <memory>
#include <string>
#include <vector>

#include "Slicer/func/PartitionAlg.h"

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class Slicer : public art::EDProducer {
public:
  explicit Slicer(const fhicl::ParameterSet& pset);
  void produce(art::Event& evt) override;

private:
  /// The readout block of a plane of the current detector (through cell 1's logical channel).
  static int BlockOfPlane(unsigned int plane);

  std::string fAlgorithm;
  bool fSliceByBlock;
  std::string fCellHitInput;
  bool fDoNotSliceAnything;
  unsigned int fMinHits;
  double fTimeWindow;       ///< ns
  bool fSeparateZGaps;
  double fZGapAllowed;      ///< planes
};

Slicer::Slicer(const fhicl::ParameterSet& pset)
  : fAlgorithm(pset.get<std::string>("Algorithm")),
    fSliceByBlock(pset.get<bool>("SliceByBlock")),
    fCellHitInput(pset.get<std::string>("CellHitInput")),
    fDoNotSliceAnything(pset.get<bool>("DoNotSliceAnything")),
    fMinHits(static_cast<unsigned int>(pset.get<int>("MinHits"))),
    fTimeWindow(pset.get<double>("TimeWindow")),
    fSeparateZGaps(pset.get<bool>("SeparateZGaps")),
    fZGapAllowed(pset.get<int>("ZGapAllowed"))
{
  if (!(fAlgorithm == "Neighbor" || fAlgorithm == "Window"))
    throw cet::exception("Configuration")
        << "Slicer: failed condition fAlgorithm == \"Neighbor\" || fAlgorithm == \"Window\" (\"Algorithm\" is \""
        << fAlgorithm << "\")\n";
  if (pset.get<int>("MinHits") < 0)
    throw cet::exception("Configuration") << "Slicer: \"MinHits\" must not be negative, got " << pset.get<int>("MinHits") << "\n";
  // A window that is not positive can never advance the scan.
  if (fAlgorithm == "Window" && !(fTimeWindow > 0))
    throw cet::exception("Configuration") << "Slicer: \"TimeWindow\" must be greater than 0 ns with the window algorithm, got "
                                          << fTimeWindow << "\n";
  produces<std::vector<rb::Cluster>>();
}

int Slicer::BlockOfPlane(unsigned int plane)
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<cmap::CMap> cmap;
  const auto lchan = daqchannelmap::DAQChannelMap::encodeLChan(geom->DetId(), plane, 1);
  return cmap->Map()->getBlock(lchan);
}

void Slicer::produce(art::Event& evt)
{
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitInput);
  HitList hits;
  hits.reserve(hitHandle->size());
  for (size_t i = 0; i < hitHandle->size(); ++i) hits.emplace_back(hitHandle, i);

  PartitionSettings settings;
  settings.minHits = fMinHits;
  settings.timeWindow = fTimeWindow;
  settings.separateZGaps = fSeparateZGaps;
  settings.zGapAllowed = fZGapAllowed;
  settings.sliceByBlock = fSliceByBlock;
  settings.doNotSliceAnything = fDoNotSliceAnything;
  const PartitionAlg alg(settings, &Slicer::BlockOfPlane);

  std::vector<rb::Cluster> slices;
  if (fAlgorithm == "Neighbor") {
    art::ServiceHandle<geo::Geometry> geom;
    slices = alg.NeighborSlice(hits, geom->DetId());
  }
  else {
    slices = alg.WindowSlice(hits);
  }
  evt.put(std::make_unique<std::vector<rb::Cluster>>(std::move(slices)));
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::Slicer)
