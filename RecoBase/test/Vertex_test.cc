// Vertices: positions and the combined accessors over tracks, prongs and clusters.
#include <gtest/gtest.h>

#include "RecoBase/Vertex.h"

namespace {
template <class T>
art::Ptr<T> PtrTo(const std::vector<T>& v, std::size_t i, unsigned int product)
{
  return art::Ptr<T>(art::ProductID(product), &v[i], i);
}
}  // namespace

TEST(Vertex, PositionAndTime)
{
  const rb::Vertex v0;
  EXPECT_EQ(v0.GetXYZ(), TVector3(0, 0, 0));
  EXPECT_EQ(v0.GetT(), 0);
  EXPECT_EQ(v0.NClustersProngsAndTracks(), 0u);
  rb::Vertex v(0, 0, 0, 5);
  v.SetXXYZ(TVector3(1, 2, 3));
  EXPECT_EQ(v.GetXYZ(), TVector3(1, 2, 3));
  EXPECT_EQ(v.GetT(), 5);
  v.SetXYZ(4, 5, 6);
  EXPECT_EQ(v.GetX(), 4);
  EXPECT_EQ(v.GetZ(), 6);
  EXPECT_EQ(rb::Vertex(TVector3(7, 8, 9), 2).GetY(), 8);
}

TEST(Vertex, CombinedOrderTracksProngsClusters)
{
  const std::vector<rb::Track> tracks(2);
  const std::vector<rb::Prong> prongs(1);
  const std::vector<rb::Cluster> clusters(3);
  rb::Vertex v;
  for (std::size_t i = 0; i < clusters.size(); ++i) v.Add(PtrTo(clusters, i, 3));
  v.Add(PtrTo(tracks, 0, 1));
  v.Add(PtrTo(prongs, 0, 2));
  v.Add(PtrTo(tracks, 1, 1));
  ASSERT_EQ(v.NClustersProngsAndTracks(), 6u);
  const rb::Cluster* expected[] = {&tracks[0], &tracks[1], &prongs[0], &clusters[0], &clusters[1], &clusters[2]};
  for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(v.ClustersProngsAndTracks(i), expected[i]) << i;
  EXPECT_EQ(v.ProngsAndTracks(2), &prongs[0]);
  EXPECT_EQ(v.Track(1).get(), &tracks[1]);
  v.Add(PtrTo(tracks, 1, 1));  // no duplicate check
  EXPECT_EQ(v.NTracks(), 3u);
}

TEST(VertexDeathTest, IndicesAreChecked)
{
  const rb::Vertex v;
  EXPECT_DEATH(v.ProngsAndTracks(0), "idx < NProngsAndTracks\\(\\)");
  EXPECT_DEATH(v.ClustersProngsAndTracks(0), "idx < NClustersProngsAndTracks\\(\\)");
  EXPECT_DEATH(v.Cluster(0), "idx < NClusters\\(\\)");
  EXPECT_DEATH(v.Prong(0), "idx < NProngs\\(\\)");
  EXPECT_DEATH(v.Track(0), "idx < NTracks\\(\\)");
}
