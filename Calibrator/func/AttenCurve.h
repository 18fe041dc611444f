// The fitted attenuation response of one channel (or of one view, as a fallback): mean
// photo-electrons per cm as a function of the position along the cell. Curves are owned by the
// attenuation cache that loaded them; callers get const pointers.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"

namespace geo {
class CellGeo;
}

namespace calib {

class AttenCurve {
public:
  struct Pt {
    float w = 0;       ///< position along the cell from its centre (cm, towards the readout)
    float factor = 0;  ///< multiplicative correction at that position
    bool operator<(double pos) const { return w < pos; }
  };

  AttenCurve() = default;

  /// A new curve owned by the caller: detector `det`, channel `chan`, not initialised, centre
  /// offset 0.
  static AttenCurve* Uninitialized(int det, geo::OfflineChan chan);

  /// Mean PE per cm at `w` (cm from the cell centre, increasing towards the readout); -1 for a
  /// curve whose fit is not usable. Requires an initialised curve.
  float MeanPEPerCmAt(double w) const;

  /// 0 <= chisq < 0.2.
  bool IsCalibrated() const { return chisq >= 0 && double(chisq) < 0.2; }

  void AddInterpPoint(float w, float factor) { interp_pts.push_back(Pt{w, factor}); }

  /// Writes the curve in the tables' CSV line form: one constants line, one line per point, all
  /// with validity time 1. `mc` does not change the output. Requires an initialised curve.
  void WriteToCSVs(FILE* constants, FILE* points, bool mc) const;

  std::vector<Pt> interp_pts;
  float atten_length = 0;
  float coeff_exp = 0;
  float background = 0;
  float edge_low = 0;
  float edge_high = 0;
  float coeff_low = 0;
  float coeff_high = 0;
  float chisq = -1;
  float cell_length = 0;
  float center_offset = 0;
  int det = 0;
  geo::OfflineChan chan;
  bool initialized = false;
};

std::ostream& operator<<(std::ostream& os, const AttenCurve& c);

/// The cell-local position (cm from the centre, increasing towards the readout) of the detector
/// coordinate `w` along the cell (y for a cell of an X-view plane, x for a Y-view plane).
double CurveW(const geo::CellGeo& cell, double w);

/// Where `curve` must be evaluated for the detector coordinate `w` along `cell`: the local
/// position, moved so that a curve made for a longer cell (a full-length per-view curve serving
/// a shorter muon-catcher cell) sees the same distance to the readout.
double CurveW(const geo::CellGeo& cell, const AttenCurve& curve, double w);

}  // namespace calib
