#include "MuonRemove/art/ParentMatch.h"

#include <unordered_map>
#include <unordered_set>

namespace murem {

ParentResult MatchToParent(const SliceHits& mr, const std::vector<SliceHits>& full,
                           const std::vector<uint64_t>& mrEventKeys, const std::vector<uint16_t>& mrEventPlanes)
{
  ParentResult res;
  // Pairs of equal keys are counted through the muon-removed slice's key multiplicities.
  std::unordered_map<uint64_t, unsigned> mrCount;
  for (const uint64_t k : mr.keys) ++mrCount[k];
  const float n = static_cast<float>(mr.keys.size());
  for (std::size_t s = 0; s < full.size(); ++s) {
    const SliceHits& cand = full[s];
    if (cand.noise) continue;
    const bool inSpan = (mr.minPlane >= cand.minPlane && mr.minPlane <= cand.maxPlane) ||
                        (mr.maxPlane >= cand.minPlane && mr.maxPlane <= cand.maxPlane);
    if (!inSpan) continue;
    unsigned long pairs = 0;
    for (const uint64_t k : cand.keys) {
      const auto it = mrCount.find(k);
      if (it != mrCount.end()) pairs += it->second;
    }
    const float purity = n > 0 ? static_cast<float>(pairs) / n : 0.0f;
    if (purity > res.purity) {
      res.purity = purity;
      res.index = static_cast<int>(s);
    }
  }
  if (res.index < 0) return res;

  // The parent's hits still present after the removal: those with a muon-removed event hit of
  // the same key within the parent's plane span.
  const SliceHits& parent = full[static_cast<std::size_t>(res.index)];
  std::unordered_set<uint64_t> window;
  for (std::size_t i = 0; i < mrEventKeys.size(); ++i)
    if (mrEventPlanes[i] >= parent.minPlane && mrEventPlanes[i] <= parent.maxPlane) window.insert(mrEventKeys[i]);
  unsigned long nonMuon = 0, collected = 0;
  for (const uint64_t k : parent.keys) {
    if (!window.count(k)) continue;
    ++nonMuon;
    if (mrCount.count(k)) ++collected;
  }
  res.efficiency = nonMuon > 0 ? static_cast<float>(collected) / static_cast<float>(nonMuon) : 0.0f;
  return res;
}

}  // namespace murem
