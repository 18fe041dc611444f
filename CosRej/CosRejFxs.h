// Track and slice variables of the cosmic rejection. Each output is a smooth physical quantity,
// since the cosmic-rejection classifiers are trained on them (definitions, margins and limits in
// docs/muon-neutrino.md). The detector box is that of the geometry loaded for the current run.
#pragma once

#include "RecoBase/Track.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace cosrej {

class CosRejFxs {
public:
  /// Margin (cm) that a contained track keeps from every wall, forward and backward.
  static constexpr double kContainMargin = 50;
  /// |direction y| above which a track counts as steep (strong: within 26 degrees of vertical,
  /// weak: within 46 degrees).
  static constexpr double kStrongAngle = 0.9;
  static constexpr double kWeakAngle = 0.7;
  /// Distance (cm) from the track's first hit within which slice activity is summed.
  static constexpr double kActivityRadius = 50;

  CosRejFxs() = default;

  /// trackdir · beam direction: the cosine of the angle to the beam for a unit direction.
  float getAngle(TVector3 trackdir);
  /// Distances (cm) and crossed cells of both views from the stop along the last segment and
  /// from the start backwards along the start direction to the detector box (-111 for an end
  /// outside the box); wallDist = the stop's distance to the nearest side wall (x or y).
  void getCosmicVars(art::Ptr<rb::Track> track, double& fwdDist, double& bakDist, int& fwdCell, int& bakCell,
                     float& wallDist);
  /// Containment veto: the steep-track flags, the two end distances of getCosmicVars, and
  /// contained when both exceed kContainMargin and the slice has hits.
  void getCVVars(art::Ptr<rb::Track> track, int nSliceHits, bool& strongAngle, bool& weakAngle, bool& contained,
                 float& fwdDist, float& bakDist);
  /// Sum of the bend angles (degrees) between successive trajectory segments.
  float getScatt(art::Ptr<rb::Track> track);
  /// Bend-angle estimates: ext = start-to-stop distance (cm); sig, max, sum = spread, maximum and
  /// sum of the interior bend angles (degrees). True for tracks of at least 3 points.
  bool FScatterEstim(art::Ptr<rb::Track> track, bool& anyBend, double& ext, double& sig, double& max, double& sum);
  /// Calibrated energy (GeV) of the slice hits that are not track hits and lie within
  /// kActivityRadius of the track's first hit of their view (in that view's coordinate and z).
  float getActivity(const art::PtrVector<rb::CellHit>& trackHits, const art::PtrVector<rb::CellHit>& sliceHits);
};

}  // namespace cosrej
