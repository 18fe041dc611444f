// Fills the tables of one dE/dx library file from shower records and writes the file in the
// layout the builder loads: "ht_r_e_l" and "httrans_r_e_t" at top level, every name present,
// entries stored, no sum of squared weights.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TH1D.h"

namespace qwshower {

class QWShower;

class DedxLibraryFiller {
public:
  /// Every histogram gets `bins` bins over [0, maxDedx] GeV/cm.
  explicit DedxLibraryFiller(int bins = 200, double maxDedx = 0.1);

  /// Adds one record: plane q's dE/dx at position ⌊q/|Dir.z|⌋ (up to 199), band t's dE/dx when it
  /// is at least -0.5, in the region of the shower mid-point and the energy bin of Energy().
  void Fill(const QWShower& rec);
  /// Writes the tables to `path` (replacing it); throws cet::exception "FileNotOpen" naming the
  /// path when it cannot be written.
  void Write(const std::string& path) const;
  /// Adds the tables of the library file `path` (same binning) and its shower count; a file or
  /// histogram that is missing throws cet::exception "FileNotOpen" naming it.
  void Add(const std::string& path);

  long NFilled() const { return fNFilled; }
  const TH1D& Plane(int r, int e, int l) const;
  const TH1D& Trans(int r, int e, int t) const;

private:
  std::vector<std::unique_ptr<TH1D>> fPlane, fTrans;
  long fNFilled = 0;
};

}  // namespace qwshower
