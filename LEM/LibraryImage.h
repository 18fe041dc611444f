// What the library maker computes from a simulated slice, without the framework: image
// coordinates of a detector hit, particle indices of the slice's leading particles, and the two
// leading photons of a primary neutral pion.
#pragma once

#include <set>
#include <vector>

#include "LEM/func/EventSummary.h"
#include "RecoBase/Cluster.h"
#include "Simulation/Particle.h"

#include "TVector3.h"

namespace lem {

/// Image plane of detector plane P in a slice starting at P0: min(255, P - P0 + 64).
int ImagePlane(int P, int P0);
/// Image cell of detector cell C in a view of midpoint M: clamped C - M + 128.
int ImageCell(int C, int M);

/// Where a slice sits on the image grid: its first plane and each view's cell midpoint
/// ((lowest + highest) / 2; 0 for a view without hits).
struct SlicePlacement {
  int P0 = 0, midX = 0, midY = 0;
};
SlicePlacement PlaceSlice(const rb::Cluster& slice);

/// The slice's hits on the image grid, as library and trial images both place them: hits that
/// are not calibrated or have PECorr <= 0 are left out (counted in leftOut); partIdx[k] is the
/// particle index of the slice's cell k (255 for every hit when partIdx is empty); at most
/// 65535 hits (what an image can hold).
std::vector<LiteHit> SliceImageHits(const rb::Cluster& slice, const SlicePlacement& where,
                                    const std::vector<unsigned char>& partIdx, long& leftOut);

/// Indices of the distinct leading track ids, ascending: the first 255 ids get 0..254, later
/// ones 255 (no particle). The particle list has one entry per index 0..254 in use.
class ParticleIndexer {
 public:
  explicit ParticleIndexer(const std::set<int>& ids);
  /// Index of track id `id`; 255 for an id without index (and for none).
  unsigned char Index(int id) const;
  /// The ids that got an index, in index order.
  const std::vector<int>& Indexed() const { return fIds; }
  bool Overflow() const { return fOverflow; }

 private:
  std::vector<int> fIds;
  bool fOverflow = false;
};

struct LeadingPhotons {
  double L0 = 0, L1 = 0, E0 = 0, E1 = 0;
};
/// Photons whose mother is the last primary neutral pion seen before them in collection order;
/// the two of highest energy (equal energies count once, with the later length), lengths from
/// vtx to the photon's end point (cm).
LeadingPhotons FindLeadingPhotons(const std::vector<sim::Particle>& particles, const TVector3& vtx);

}  // namespace lem
