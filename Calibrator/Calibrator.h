// The calibrator service: turns raw digits into cell hits (plane, cell, view, photo-electrons,
// time) and cell hits at a position along their cell into calibrated deposits (corrected PE,
// MIP, GeV, position, time), from the calibration-constant caches of Calibrator/func/. Data and
// simulated hits (IsMC) each use their own set of caches. "UseTables: false" keeps the flat
// constants of unit tests instead (docs/hit-calibration.md).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "Calibrator/func/AttenCurve.h"
#include "RawData/RawDigit.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
class Run;
class SubRun;
}  // namespace art

namespace calib {

class Calibrator {
public:
  /// Keys in docs/hit-calibration.md. The detector is taken from the geometry service at each
  /// run's start (and, without an activity registry, at the first call after it changed).
  Calibrator(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit Calibrator(const fhicl::ParameterSet& pset);
  ~Calibrator();

  /// The cell hit of `digit`: the whole digit, plane and cell decoded from its logical channel,
  /// the plane's view, PE and time from its samples (per readout version), id 0. A channel the
  /// geometry lacks, or a digit without TDC value, throws cet::exception "Calibrator".
  rb::CellHit MakeCellHit(const rawdata::RawDigit* digit) const;

  /// The calibrated deposit of `hit` at `w` (cm, detector coordinate along the cell: y for an
  /// X-view plane, x for a Y-view plane); the default, uncalibrated hit when any factor is not
  /// positive (no curve, no scale, PE <= 0). The view is the geometry's, never hit.View().
  rb::RecoHit MakeRecoHit(const rb::CellHit& hit, double w) const;

  /// MakeRecoHit(hit, w).PECorr(), or -1 when the hit does not calibrate.
  double GetPECorr(const rb::CellHit& hit, double w) const;

  /// PE of the hit's samples, as MakeCellHit computes it (no TDC needed).
  double GetPE(const rb::CellHit& hit) const;

  /// PECorr / PE at `w`: > 0 for a usable hit, <= 0 otherwise.
  double GetAttenScale(const rb::CellHit& hit, double w) const;

  /// The attenuation curve of (plane, cell) for data (`isData` true) or simulation, and half its
  /// cell length; null and 0 without a curve or for a cell outside the geometry.
  void GetAttenCurve(int plane, int cell, bool isData, const AttenCurve*& curve, double& maxW) const;

  /// Time resolution (ns) of the hit, > 0 for every hit.
  double GetTimeRes(const rb::CellHit& hit) const;

  /// Factor from a sum of hit energies (GeV) to calorimetric energy; constant for the job.
  double GetGeVToCalorimetricScale() const { return fGeVToCalorimetricScale; }

  /// Share of multi-sample digits whose timing came from the shape lookup table (0 without any).
  double ShapeTableHitFraction() const;

private:
  struct Impl;
  void preBeginRun(const art::Run& run);
  void preBeginSubRun(const art::SubRun& subrun);

  double fGeVToCalorimetricScale;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace calib

DECLARE_ART_SERVICE(calib::Calibrator, LEGACY)
