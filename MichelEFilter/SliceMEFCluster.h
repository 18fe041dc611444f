// A Michel-electron candidate of a slice: delayed, bright noise-slice hits close to the slice.
#pragma once

#include <vector>

#include "RecoBase/Cluster.h"

namespace me {

class SliceMEFCluster : public rb::Cluster {
public:
  SliceMEFCluster() = default;
  SliceMEFCluster(const SliceMEFCluster&) = default;
  SliceMEFCluster& operator=(const SliceMEFCluster&) = default;
  ~SliceMEFCluster() override;

  double DistToSlc() const { return fDistToSlc; }
  double DeltaT() const { return fDeltaT; }
  int NSlcMatches() const { return fNSlcMatches; }
  void SetDistToSlc(double v) { fDistToSlc = v; }
  void SetDeltaT(double v) { fDeltaT = v; }
  void SetNSlcMatches(int v) { fNSlcMatches = v; }

private:
  // The producer sets all three for every record it stores; a default record holds these.
  double fDistToSlc = -5;
  double fDeltaT = -5;
  int fNSlcMatches = 0;
  std::vector<int> fSlcIndices;  // filled by no operation; kept for the stored layout
};

}  // namespace me
