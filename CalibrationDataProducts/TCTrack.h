// The timing-calibration record of one track: its calibration hits by view, start, stop, length
// and fibre velocity, and the detector's timing model (hit time resolution, readout-distance
// correction, fibre light speed) with the fibre-velocity and particle inverse-speed fits.
//
// Global hit index: i < NXPCHit() is the i-th X-view hit, larger i the (i - NXPCHit())-th Y-view
// hit.
#pragma once

#include <vector>

#include "CalibrationDataProducts/PCHit.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace caldp {

class TCTrack {
public:
  static constexpr double sCmPerNsec = 29.9792458;

  TCTrack() = default;
  virtual ~TCTrack() = default;

  /// Appends to the list of the hit's view; a kXorY hit is a caller error.
  virtual void Add(const art::Ptr<caldp::PCHit>& pchit);
  virtual void Add(const std::vector<art::Ptr<caldp::PCHit> >& pchits);

  unsigned NXPCHit() const { return fXPCHits.size(); }
  unsigned NYPCHit() const { return fYPCHits.size(); }
  unsigned NPCHit() const { return NXPCHit() + NYPCHit(); }
  unsigned NPCHit(geo::View_t view) const;

  art::Ptr<caldp::PCHit> XPCHit(unsigned xIdx) const;
  art::Ptr<caldp::PCHit> YPCHit(unsigned yIdx) const;
  art::Ptr<caldp::PCHit> PCHit(unsigned globalIdx) const;
  art::Ptr<caldp::PCHit> PCHit(geo::View_t view, unsigned idx) const;
  const std::vector<art::Ptr<caldp::PCHit> >& XPCHits() const { return fXPCHits; }
  const std::vector<art::Ptr<caldp::PCHit> >& YPCHits() const { return fYPCHits; }
  std::vector<art::Ptr<caldp::PCHit> > AllPCHits() const;
  std::vector<art::Ptr<caldp::PCHit> > AllDropPCHits() const { return fDropPCHits; }

  /// Removes the first entry of the hit's view list that refers to the same hit; none, no change.
  void RemovePCHit(art::Ptr<caldp::PCHit> pchit);
  void RemovePCHit(unsigned globalIdx);

  // Extents over one view (kXorY: all hits); the start values come back for a view without hits.
  int MinPlane(geo::View_t view = geo::kXorY) const;
  int MaxPlane(geo::View_t view = geo::kXorY) const;
  int MinCell(geo::View_t view = geo::kXorY) const;
  int MaxCell(geo::View_t view = geo::kXorY) const;
  double MinTNS(geo::View_t view = geo::kXorY) const;
  double MaxTNS(geo::View_t view = geo::kXorY) const;
  /// Over FlightLen, the distance from the track start.
  double MinPath(geo::View_t view = geo::kXorY) const;
  double MaxPath(geo::View_t view = geo::kXorY) const;

  TVector3 Start() const { return fStart; }
  TVector3 Stop() const { return fStop; }
  double TotalLength() const { return fTotalLength; }
  double FiberVelocity() const { return fFiberVelocity; }
  virtual void SetStart(TVector3 start) { fStart = start; }
  virtual void SetStop(TVector3 stop) { fStop = stop; }
  virtual void SetTotalLength(double len) { fTotalLength = len; }
  virtual void SetFiberVelocity(double v) { fFiberVelocity = v; }

  /// Hit time resolution (ns) at `pe` photo-electrons.
  double TNSUncertainty(float pe, bool goodTime, onyxdaq::cnv::DetId detectorID) const;
  /// Time correction (ns) for a readout distance x (cm); 0 except on the far detector.
  double ReadoutDistCorrection(float x, onyxdaq::cnv::DetId detectorID) const;
  /// Effective light speed in the fibre (cm/ns) for a readout distance d (cm).
  double CalcFiberVelocity(float d, onyxdaq::cnv::DetId detectorID) const;
  /// The light's travel time (ns) along the fibre over a readout distance d (cm): d divided by
  /// CalcFiberVelocity(d), with its finite limit at d = 0, where that speed is 0.
  double FiberTravelTime(float d, onyxdaq::cnv::DetId detectorID) const;

  /// Fits corrected hit time against readout distance, removing the worst outlier (in units of
  /// the resolution) while it is above `timeResid` and more than two points remain; returns
  /// 1/slope. With fewer than two hits, or all hits at one readout distance, no fit is made:
  /// -1/99 is returned and *resids, *icept and *chisqr are left unchanged.
  double CalculateFiberVelocity(double timeResid, std::vector<double>* resids, double* icept, double* chisqr,
                                onyxdaq::cnv::DetId detectorID, bool removeHits, bool overwrite);
  /// Fits time corrected for the fibre against flight distance; returns slope x c (1/beta).
  /// `fiberVel` 9999 takes the model speed at the first hit's readout distance. -5 with fewer
  /// than two hits.
  double CalculateMuonVelocity(std::vector<double>* resids, double* icept, double* chisqr,
                               onyxdaq::cnv::DetId detectorID, double fiberVel) const;

  std::vector<art::Ptr<caldp::PCHit> > fXPCHits;
  std::vector<art::Ptr<caldp::PCHit> > fYPCHits;
  std::vector<art::Ptr<caldp::PCHit> > fDropPCHits;
  TVector3 fStart;
  TVector3 fStop;
  double fTotalLength = 0;    ///< cm
  double fFiberVelocity = 0;  ///< cm/ns
};

}  // namespace caldp
