// Three-dimensional hits of a track fit (cm, ns) and the list that completes
// each hit's unmeasured coordinate from the other view.
#pragma once

#include <vector>

#include "OnyxDAQConventions/GeoView.h"

namespace bpfit {

struct Hit3D {
  geo::View_t fView =
      geo::kX; ///< kX: x measured, y to be completed; kY the reverse
  double fX = 0, fY = 0, fZ = 0, fT = 0;
  double fSigX = 0, fSigY = 0, fSigZ = 0, fSigT = 0;
  double fW = 1; ///< weight of the hit in the other view's completion
};

class HitList3D;

/// Optional replacement of the built-in completion of hit i: writes the
/// unmeasured coordinate and its uncertainty.
using OrthoInterpolator = void (*)(const HitList3D &hits, unsigned int i,
                                   double *v, double *sigv);

class HitList3D : public std::vector<Hit3D> {
public:
  HitList3D() = default;
  explicit HitList3D(unsigned int n) : std::vector<Hit3D>(n) {}

  /// Stores hit i (i < size(), else kINDEX).
  void SetHit(unsigned int i, geo::View_t view, double x, double y, double z,
              double t, double sx, double sy, double sz, double st, double w);

  /// Fills every hit's unmeasured coordinate (y of a kX hit, x of a kY hit) and
  /// its uncertainty from the other view's hits: linear in z between the
  /// weighted means of the nearest other-view layers before and after the hit,
  /// extrapolated from the two nearest layers beyond the ends. Works in
  /// whatever frame the list is in; keeps count and order. Throws kNn when a
  /// view has no usable (positive weight and uncertainty) hit of the other
  /// view.
  void CompleteOrtho(OrthoInterpolator fn = nullptr);

  /// Orders by increasing z; hits of equal z keep their order.
  void SortByZ();
};

} // namespace bpfit
