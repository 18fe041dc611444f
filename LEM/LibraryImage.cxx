#include "LEM/LibraryImage.h"

#include <algorithm>
#include <functional>
#include <map>

#include "LEM/func/EventSummary.h"

namespace lem {

int ImagePlane(int P, int P0) { return std::min(255, P - P0 + kVertexPlane); }

int ImageCell(int C, int M) { return std::min(255, std::max(0, C - M + kVertexCell)); }

ParticleIndexer::ParticleIndexer(const std::set<int>& ids) {
  for (int id : ids) {
    if (fIds.size() == 255) {
      fOverflow = true;
      break;
    }
    fIds.push_back(id);
  }
}

unsigned char ParticleIndexer::Index(int id) const {
  const auto it = std::lower_bound(fIds.begin(), fIds.end(), id);
  return it != fIds.end() && *it == id ? (unsigned char)(it - fIds.begin()) : 255;
}

LeadingPhotons FindLeadingPhotons(const std::vector<sim::Particle>& particles, const TVector3& vtx) {
  std::map<double, double, std::greater<double>> byEnergy;  // energy -> flight length
  int pi0 = -10;
  for (const sim::Particle& p : particles) {
    if (p.Process() == "Primary" && p.PdgCode() == 111) pi0 = p.TrackId();
    if (p.PdgCode() == 22 && p.Mother() == pi0) byEnergy[p.E()] = (p.EndPosition().Vect() - vtx).Mag();
  }
  LeadingPhotons out;
  auto it = byEnergy.begin();
  if (it != byEnergy.end()) {
    out.E0 = it->first;
    out.L0 = it->second;
    if (++it != byEnergy.end()) {
      out.E1 = it->first;
      out.L1 = it->second;
    }
  }
  return out;
}

}  // namespace lem
