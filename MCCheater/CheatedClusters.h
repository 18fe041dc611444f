// The shared part of the track and prong cheaters: cheated clusters grouped by the track id their
// cluster id carries in its thousands (track id = floor(id / 1000)), and the start, direction and
// hits of one group.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "RecoBase/Cluster.h"
#include "Simulation/Particle.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cheat {

/// The track id a cheated cluster id carries (4999 -> 4, -1 -> -1).
inline int TrackIDOfCluster(int clusterID) { return static_cast<int>(std::floor(clusterID / 1000.0)); }

/// Cluster pointers by track id, ascending; each group keeps collection order.
inline std::map<int, std::vector<art::Ptr<rb::Cluster>>> GroupByTrackID(const std::vector<art::Ptr<rb::Cluster>>& clusters)
{
  std::map<int, std::vector<art::Ptr<rb::Cluster>>> groups;
  for (const auto& c : clusters) groups[TrackIDOfCluster(c->ID())].push_back(c);
  return groups;
}

/// Every hit of every cluster of the group, in cluster order (shared hits appear twice).
inline art::PtrVector<rb::CellHit> GroupHits(const std::vector<art::Ptr<rb::Cluster>>& group)
{
  art::PtrVector<rb::CellHit> hits;
  for (const auto& c : group)
    for (unsigned int i = 0; i < c->NCell(); ++i) hits.push_back(c->Cell(i));
  return hits;
}

/// EM showers (electrons, photons, neutral pions) become prongs; everything else tracks.
inline bool IsShowerPDG(int pdg)
{
  const int a = std::abs(pdg);
  return a == 11 || a == 22 || a == 111;
}

/// The unit vector of the initial momentum; zero (with a debug line) when it is zero.
inline TVector3 InitialDirection(const sim::Particle& p, int trackID, const char* category)
{
  const double mom = p.P(0);
  if (mom == 0) {
    LOG_DEBUG(category) << "track id " << trackID << " starts with zero momentum: its direction is left zero";
    return TVector3(0, 0, 0);
  }
  return TVector3(p.Px(0) / mom, p.Py(0) / mom, p.Pz(0) / mom);
}

}  // namespace cheat
