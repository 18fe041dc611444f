// evd::RawDataDrawer: raw digits of the configured labels as drawing primitives: boxes on the
// electronics grid, cell boxes in the two projections, cell outlines, crossing markers and
// charge towers in 3-D with a 178 cm scale figure, and the raw time and charge histograms.
// Keeps only the extent of the last 2-D drawing between calls.
#pragma once

#include <string>
#include <vector>

#include "canvas/Persistency/Common/PtrVector.h"

class TH1F;

namespace art {
class Event;
}
namespace evdb {
class View2D;
class View3D;
}  // namespace evdb
namespace rawdata {
class RawDigit;
class RawTrigger;
}  // namespace rawdata

namespace evd {

/// Microseconds per TDC count.
constexpr double kUSEC_PER_TDC = 0.015625;

class RawDataDrawer {
public:
  /// The six limits start as the empty range (+9e9 ... -9e9).
  RawDataDrawer() = default;

  void FillTQHisto(const art::Event& evt, TH1F* thisto, TH1F* qhisto);
  void RawDigitHardware(const art::Event& evt, evdb::View2D* view);
  void RawDigit2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void RawDigit3D(const art::Event& evt, evdb::View3D* view);
  void GetLimits(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax);
  int GetRawDigits(const art::Event& evt, const std::string& label, const std::string& instance,
                   std::vector<const rawdata::RawDigit*>& digits);
  int GetRawTrigger(const art::Event& evt, art::PtrVector<rawdata::RawTrigger>& trigger);
  /// Colour of a digit: 18 outside the time or charge scale or when dimmed for slice reasons,
  /// else by the "Color" option.
  int HitColor(const rawdata::RawDigit* digit, const std::vector<rawdata::RawDigit>& selected);
  /// Whether the digit lies outside the selected hits (same ADC and TDC; channels not compared).
  bool DimFiltered(const rawdata::RawDigit* digit, const std::vector<rawdata::RawDigit>& selected);
  double ScaleFactor(double t, double q);
  void StickFigure(evdb::View3D* view, double x, double y, double z);

  /// The (ADC, TDC) pairs of the selected hits: one look-up per digit while drawing.
  struct Selection;

private:
  int Color(const rawdata::RawDigit& digit, const Selection& selection);

  double fXmin = 9e9, fXmax = -9e9, fYmin = 9e9, fYmax = -9e9, fZmin = 9e9, fZmax = -9e9;
};

}  // namespace evd
