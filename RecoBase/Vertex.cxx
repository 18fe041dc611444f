#include "RecoBase/Vertex.h"

#include "Utilities/func/Assert.h"

namespace rb {

art::Ptr<rb::Cluster> Vertex::Cluster(unsigned int idx) const
{
  ONYX_ASSERT(idx < NClusters());
  return fClusters[idx];
}

art::Ptr<rb::Prong> Vertex::Prong(unsigned int idx) const
{
  ONYX_ASSERT(idx < NProngs());
  return fProngs[idx];
}

art::Ptr<rb::Track> Vertex::Track(unsigned int idx) const
{
  ONYX_ASSERT(idx < NTracks());
  return fTracks[idx];
}

const rb::Prong* Vertex::ProngsAndTracks(unsigned int idx) const
{
  ONYX_ASSERT(idx < NProngsAndTracks());
  if (idx < NTracks()) return fTracks[idx].get();
  return fProngs[idx - NTracks()].get();
}

const rb::Cluster* Vertex::ClustersProngsAndTracks(unsigned int idx) const
{
  ONYX_ASSERT(idx < NClustersProngsAndTracks());
  if (idx < NProngsAndTracks()) return ProngsAndTracks(idx);
  return fClusters[idx - NProngsAndTracks()].get();
}

}  // namespace rb
