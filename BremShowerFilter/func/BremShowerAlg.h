// The framework-free steps of the bremsstrahlung skim: the MIP energy of a plane, the shower
// search over a track's energy per plane, the muon's share of the hits nearest the track, and the
// reduction of the raw digits by the muon's shares.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "RawData/RawDigit.h"

namespace bsf {

/// Energy (GeV) a MIP leaves crossing a plane of half thickness `halfD` (cm) at direction z
/// component `dirZ`: 2 x 0.00157 GeV/cm x halfD / |dirZ|.
double MipPlane(double halfD, double dirZ);

/// Result of the reconstruction-based search; planes are -1 when not found.
struct ShowerPlanes {
  int startPlane = -1;
  int endPlane = -1;
  double eshower = 0;  ///< sum of (energy - MIP energy) over the shower planes, 0 when not summed
  bool summed = false; ///< the planes lay strictly inside the window and the energy was summed
};

/// Searches planes lo..hi (the track's range clipped to the window) of `energy` (GeV per plane,
/// index p - lo; raw energies) with `mip` (per plane, same indexing): a shower starts at p <= hi - 5
/// when the five planes from p all exceed twice mip(p), and ends at the first later p whose next
/// five smoothed energies (within the range) lie strictly between 0.5 and 1.5 mip(p). A shower
/// whose summed energy is below `energyCut` (GeV) gets startPlane -1.
ShowerPlanes FindShowerPlanes(const std::vector<double>& energy, const std::vector<double>& mip, int lo, int hi,
                              int planeMin, int planeMax, double energyCut);

/// Muon weights of the calibrated track hits of one plane, given each hit's distance (cm) to the
/// track line and its energy (GeV): the closest hit keeps mip/E1 (1 when E1 <= mip), the second
/// closest the rest of the MIP energy, every other hit 0. A weight computed outside [0, 1] is
/// reported in `notes` ("weight = w mip E1 E2") and returned clamped to [0, 1].
std::vector<double> MuonWeights(const std::vector<double>& distance, const std::vector<double>& energy, double mip,
                                std::vector<std::string>* notes = nullptr);

/// Identity of a cell hit for matching digits: plane, cell and first time stamp.
struct HitKey {
  unsigned plane = 0;
  unsigned cell = 0;
  std::int32_t tdc = 0;
  bool operator==(const HitKey& o) const { return plane == o.plane && cell == o.cell && tdc == o.tdc; }
};
struct HitKeyHash {
  std::size_t operator()(const HitKey& k) const {
    return (static_cast<std::size_t>(k.plane) << 44) ^ (static_cast<std::size_t>(k.cell) << 28) ^
           static_cast<std::uint32_t>(k.tdc);
  }
};

/// The muon list: (hit, weight) entries in order; look-ups return the first entry of a key.
class MuonList {
 public:
  void Add(const HitKey& key, double weight);
  /// Weight of the first entry with `key`, or nullptr.
  const double* Find(const HitKey& key) const;
  /// The same by a walk over the entries in order (the reference the hash is checked against).
  const double* FindLinear(const HitKey& key) const;
  std::size_t size() const { return fEntries.size(); }

 private:
  std::vector<std::pair<HitKey, double>> fEntries;
  std::unordered_map<HitKey, std::size_t, HitKeyHash> fFirst;
};

/// Reduces `digits` (keys[i] identifies digit i) by the muon list: a digit whose first entry has
/// weight exactly 1 (in single precision) is removed; one with another weight keeps
/// ADC x (1 - weight) in its first sample (single precision, truncated, weight clamped to [0, 1]);
/// an unmatched digit is unchanged. `linear` uses the walk instead of the hash.
std::vector<rawdata::RawDigit> ReduceDigits(const std::vector<rawdata::RawDigit>& digits,
                                            const std::vector<HitKey>& keys, const MuonList& muons,
                                            bool linear = false);

}  // namespace bsf
