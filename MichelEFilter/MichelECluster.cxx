#include "MichelEFilter/MichelECluster.h"
#include "MichelEFilter/SliceMEFCluster.h"

#include "Utilities/func/MathUtil.h"

namespace me {

MichelECluster::~MichelECluster() = default;
SliceMEFCluster::~SliceMEFCluster() = default;

double MichelECluster::DeltaT() const
{
  return MeanTNS(rb::kByEnergy) - fParentTrack->MeanTNS(rb::kByEnergy);
}

bool MichelECluster::AtTrackEnd() const
{
  const TVector3 m = MeanXYZ(rb::kByEnergy);
  return (fParentTrack->Start() - m).Mag() > (fParentTrack->Stop() - m).Mag();
}

double MichelECluster::DistanceToTrackEnd() const
{
  const TVector3 end = AtTrackEnd() ? fParentTrack->Stop() : fParentTrack->Start();
  const TVector3 m = MeanXYZ(rb::kByEnergy);
  return util::pythag(m.X() - end.X(), m.Y() - end.Y(), m.Z() - end.Z());
}

}  // namespace me
