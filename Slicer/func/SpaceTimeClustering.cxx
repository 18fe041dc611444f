#include "Slicer/func/SpaceTimeClustering.h"

namespace slicer {

bool GenerateCluster(PointManager& pm, unsigned int point, int clID, unsigned int minPts)
{
  std::vector<unsigned int> seeds = pm.regionQuery(point);
  if (seeds.size() < minPts) {
    pm.changeClustID(point, 0);
    return false;
  }
  // Every seed joins, also a border hit that an earlier cluster had taken.
  for (unsigned int s : seeds) pm.changeClustID(s, clID);
  for (size_t head = 1; head < seeds.size(); ++head) {
    const std::vector<unsigned int> result = pm.regionQuery(seeds[head]);
    if (result.size() < minPts) continue;
    for (unsigned int r : result) {
      const int id = pm.fClustIDs[r];
      if (id == -1) seeds.push_back(r);
      if (id == -1 || id == 0) pm.changeClustID(r, clID);
    }
  }
  return true;
}

int ClusterAll(PointManager& pm, unsigned int minPts)
{
  int current = 1;
  for (unsigned int i = 0; i < pm.fClustIDs.size(); ++i)
    if (pm.fClustIDs[i] == -1 && GenerateCluster(pm, i, current, minPts)) ++current;
  return current;
}

std::vector<rb::Cluster> AssembleSlices(const HitList& hits, const std::vector<int>& ids, int nIDs,
                                        unsigned int minHitsPerView)
{
  std::vector<rb::Cluster> clusters(nIDs);
  for (size_t i = 0; i < hits.size(); ++i) clusters[ids[i]].Add(hits[i], 1.0);

  for (int k = 1; k < nIDs; ++k) {
    rb::Cluster& c = clusters[k];
    if (c.NXCell() >= minHitsPerView && c.NYCell() >= minHitsPerView) continue;
    for (unsigned int h = 0; h < c.NCell(); ++h) clusters[0].Add(c.Cell(h), 1.0);
    c.Clear();
  }

  std::vector<rb::Cluster> out;
  out.reserve(nIDs);
  clusters[0].SetNoise(true);
  out.push_back(std::move(clusters[0]));
  for (int k = 1; k < nIDs; ++k) {
    const rb::Cluster& c = clusters[k];
    if (c.NCell() == 0) continue;
    geo::View_t view = geo::kXorY;
    if (c.NXCell() == 0) view = geo::kY;
    if (c.NYCell() == 0) view = geo::kX;
    rb::Cluster slice(view);
    for (unsigned int h = 0; h < c.NCell(); ++h) slice.Add(c.Cell(h), 1.0);
    out.push_back(std::move(slice));
  }
  return out;
}

}  // namespace slicer
