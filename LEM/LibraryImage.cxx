#include "LEM/LibraryImage.h"

#include <algorithm>
#include <functional>
#include <map>

#include "LEM/func/EventSummary.h"

namespace lem {

int ImagePlane(int P, int P0) { return std::min(255, P - P0 + kVertexPlane); }

int ImageCell(int C, int M) { return std::min(255, std::max(0, C - M + kVertexCell)); }

SlicePlacement PlaceSlice(const rb::Cluster& slice) {
  SlicePlacement w;
  if (slice.NCell() == 0) return w;
  w.P0 = int(slice.MinPlane(geo::kXorY));
  if (slice.NXCell() > 0) w.midX = (int(slice.MinCell(geo::kX)) + int(slice.MaxCell(geo::kX))) / 2;
  if (slice.NYCell() > 0) w.midY = (int(slice.MinCell(geo::kY)) + int(slice.MaxCell(geo::kY))) / 2;
  return w;
}

std::vector<LiteHit> SliceImageHits(const rb::Cluster& slice, const SlicePlacement& where,
                                    const std::vector<unsigned char>& partIdx, long& leftOut) {
  std::vector<LiteHit> hits;
  hits.reserve(slice.NCell());
  for (unsigned k = 0; k < slice.NCell(); ++k) {
    const art::Ptr<rb::CellHit>& h = slice.Cell(k);
    const rb::RecoHit rh = slice.RecoHit(h);
    if (!rh.IsCalibrated() || !(float(rh.PECorr()) > 0)) {
      ++leftOut;
      continue;
    }
    const int M = h->View() == geo::kY ? where.midY : where.midX;
    hits.emplace_back(ImagePlane(h->Plane(), where.P0), ImageCell(h->Cell(), M), rh.PECorr(),
                      partIdx.empty() ? 255 : partIdx[k]);
  }
  if (hits.size() > 65535) hits.resize(65535);
  return hits;
}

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
