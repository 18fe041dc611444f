// The robust line fit: one straight 3-D line through a run of raw hits with no prior clustering.
// Each view (x against z, y against z) is a weighted perpendicular-distance fit whose hit weights
// are annealed over a schedule of temperatures, so that far hits fade out smoothly; a box penalty
// keeps each view's line consistent with the other view's line staying in the detector. Results
// are the public fields.
#pragma once

#include <cstdint>
#include <vector>

#include "RawData/RawDigit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace geo {
class GeometryBase;
}

namespace trk {

class RLFit {
public:
  /// Digits first..last (both included) of the list; the channel map and geometry services give
  /// each digit's cell. Throws cet::exception "RLFit" unless first <= last < size, naming all three.
  RLFit(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, uint32_t first, uint32_t last);
  /// The same on a given geometry, decoding plane and cell from each digit's logical channel.
  RLFit(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, uint32_t first, uint32_t last,
        const geo::GeometryBase& geom);

  /// The annealed fit; a view with fewer than two hits throws cet::exception "Geo".
  void Fit();
  /// Replaces the schedule; unequal lengths stop the job (an invariant).
  void SetRTSchedule(const std::vector<double>& r, const std::vector<double>& t);

  void AssumeNorthGoing();
  void AssumeDownGoing();
  void UpdateSlopes();

  double CosThetaBeam();
  double PhiBeam();
  double CosThetaCosmic();
  double PhiCosmic();

  /// Initial weights of one view (transverse x at zx) from its neighbours and the other view's zy.
  void SeedWeights(const std::vector<double>& x, const std::vector<double>& zx, const std::vector<double>& y,
                   const std::vector<double>& zy, std::vector<double>& w) const;

  std::vector<double> fR, fT;
  std::vector<const rawdata::RawDigit*> fXhit, fYhit;
  std::vector<double> fXx, fZx, fWx;
  std::vector<double> fYy, fZy, fWy;
  double fMzx = 0, fBzx = 0, fMzy = 0, fBzy = 0;
  double fX1 = 0, fY1 = 0, fZ1 = 0, fX2 = 0, fY2 = 0, fZ2 = 0;
  double fBoxXlo = 0, fBoxXhi = 0, fBoxYlo = 0, fBoxYhi = 0, fBoxZlo = 0, fBoxZhi = 0;
  double fChi2 = 0, fDOF = 0;

private:
  void Init(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, uint32_t first, uint32_t last,
            const geo::GeometryBase& geom, bool useChannelMap);
};

}  // namespace trk
