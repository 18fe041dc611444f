// Common part of the beam-spill veto filters util::RemoveBeamSpills and
// util::RemoveBeamSpillsPrecise: trigger time, spill-device read, closest-spill decision,
// histogram and end-of-job summary. Each filter supplies its devices and candidate spills.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "TH1.h"
#include "TolvBeam/BeamFolder.h"
#include "art/Framework/Core/EDFilter.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class Event;
}

namespace util {

/// Fractional part of x: x minus x truncated toward zero to a 32-bit integer.
inline double frac(double x) { return x - static_cast<int32_t>(x); }

class BeamSpillVeto : public art::EDFilter {
public:
  /// Keys, all required: "RawDataLabel", "VetoWindow" (s), "DBTimeWindow" (s), "URL", "Bundle".
  /// `name` is the class name used in messages; `bins` the histogram's bins over +-0.01 s.
  BeamSpillVeto(const fhicl::ParameterSet& pset, std::string name, int bins);
  /// Prints "<name>: of N triggers, rejected R (P%)" when any data event was seen.
  ~BeamSpillVeto() override;
  void beginJob() override;
  /// Passes simulated events; drops a data event whose closest spill is nearer than the window,
  /// and any data event whose spill devices cannot be read.
  bool filter(art::Event& evt) override;

  /// The summary line's percentage: rejected x 10000 / total in integers, times 0.01.
  static double Percentage(int rejected, int total) { return (rejected * 10000 / total) * 0.01; }

protected:
  /// Signed time (s) from trigger time t to the closest spill, after the time of flight `tof`;
  /// reads the spill devices (throws on a database error).
  virtual double closestSpill(double t, double tof) = 0;

  std::string fRawDataLabel;
  double fVetoWindow;
  int fTotTrigs = 0;
  int fRejTrigs = 0;
  std::unique_ptr<tolvbeam_ns::BeamFolder> fFolder;
  TH1* fClosest = nullptr;

private:
  std::string fName;
  int fBins;
};

}  // namespace util
