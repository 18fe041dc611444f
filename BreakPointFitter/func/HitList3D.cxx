#include "BreakPointFitter/func/HitList3D.h"

#include <algorithm>
#include <cmath>

#include "BreakPointFitter/func/BPException.h"

namespace bpfit {

namespace {

/// A layer of other-view hits: hits whose z lie within kLayerGap of their
/// neighbour. In the detector frame these are the planes; in a track frame a
/// plane's hits spread a little in z.
struct Layer {
  double z = 0;   ///< weighted mean z
  double v = 0;   ///< weighted mean of the measured coordinate
  double sig = 0; ///< uncertainty of v
};

constexpr double kLayerGap = 1.0; // cm; same-view planes lie about 13 cm apart

double Measured(const Hit3D &h) { return h.fView == geo::kX ? h.fX : h.fY; }
double MeasuredSigma(const Hit3D &h) {
  return h.fView == geo::kX ? h.fSigX : h.fSigY;
}

std::vector<Layer> LayersOfView(const HitList3D &hits, geo::View_t view) {
  std::vector<const Hit3D *> used;
  for (const Hit3D &h : hits) {
    const double sig = MeasuredSigma(h);
    if (h.fView == view && h.fW > 0 && sig > 0 && std::isfinite(sig) &&
        std::isfinite(Measured(h))) {
      used.push_back(&h);
    }
  }
  std::stable_sort(
      used.begin(), used.end(),
      [](const Hit3D *a, const Hit3D *b) { return a->fZ < b->fZ; });
  std::vector<Layer> layers;
  std::size_t i = 0;
  while (i < used.size()) {
    std::size_t j = i + 1;
    while (j < used.size() && used[j]->fZ - used[j - 1]->fZ <= kLayerGap)
      ++j;
    // Weighted mean with weights fW / sigma^2, and the propagated uncertainty
    // of that mean.
    double sw = 0, swz = 0, swv = 0, sw2s2 = 0;
    for (std::size_t k = i; k < j; ++k) {
      const double s = MeasuredSigma(*used[k]);
      const double w = used[k]->fW / (s * s);
      sw += w;
      swz += w * used[k]->fZ;
      swv += w * Measured(*used[k]);
      sw2s2 += w * w * s * s;
    }
    layers.push_back({swz / sw, swv / sw, std::sqrt(sw2s2) / sw});
    i = j;
  }
  return layers;
}

/// The coordinate at z between layers a and b (t = 0 at a, 1 at b; outside [0,
/// 1] extrapolates).
void Between(const Layer &a, const Layer &b, double z, double *v, double *sig) {
  const double t = (z - a.z) / (b.z - a.z);
  *v = a.v + t * (b.v - a.v);
  *sig = std::hypot((1 - t) * a.sig, t * b.sig);
}

void Complete(const std::vector<Layer> &layers, double z, double *v,
              double *sig) {
  const std::size_t n = layers.size();
  if (n == 1) {
    // No slope known: the uncertainty grows as if the slope were anywhere
    // within +-1.
    *v = layers[0].v;
    *sig = std::hypot(layers[0].sig, z - layers[0].z);
    return;
  }
  const auto after =
      std::upper_bound(layers.begin(), layers.end(), z,
                       [](double zz, const Layer &l) { return zz < l.z; });
  std::size_t ib =
      static_cast<std::size_t>(after - layers.begin()); // first layer beyond z
  if (ib > 0 && ib < n) {
    Between(layers[ib - 1], layers[ib], z, v, sig);
    return;
  }
  // Beyond an end: extrapolate from the nearest layer and the next one at least
  // a layer gap away, so that two nearly coincident layers do not set a wild
  // slope.
  if (ib == 0) {
    std::size_t far = 1;
    while (far + 1 < n && layers[far].z - layers[0].z < 3 * kLayerGap)
      ++far;
    Between(layers[0], layers[far], z, v, sig);
  } else {
    std::size_t far = n - 2;
    while (far > 0 && layers[n - 1].z - layers[far].z < 3 * kLayerGap)
      --far;
    Between(layers[n - 1], layers[far], z, v, sig);
  }
}

} // namespace

void HitList3D::SetHit(unsigned int i, geo::View_t view, double x, double y,
                       double z, double t, double sx, double sy, double sz,
                       double st, double w) {
  if (i >= size())
    BP_THROW(BPException::kINDEX, i);
  Hit3D &h = (*this)[i];
  h.fView = view;
  h.fX = x;
  h.fY = y;
  h.fZ = z;
  h.fT = t;
  h.fSigX = sx;
  h.fSigY = sy;
  h.fSigZ = sz;
  h.fSigT = st;
  h.fW = w;
}

void HitList3D::CompleteOrtho(OrthoInterpolator fn) {
  bool needX = false, needY = false;
  for (const Hit3D &h : *this) {
    (h.fView == geo::kX ? needY : needX) = true;
  }
  // A kX hit needs y from the kY layers and the other way round.
  const std::vector<Layer> yLayers =
      needY && !fn ? LayersOfView(*this, geo::kY) : std::vector<Layer>();
  const std::vector<Layer> xLayers =
      needX && !fn ? LayersOfView(*this, geo::kX) : std::vector<Layer>();
  if (!fn && ((needY && yLayers.empty()) || (needX && xLayers.empty()))) {
    BP_THROW(BPException::kNn, 0);
  }
  for (unsigned int i = 0; i < size(); ++i) {
    Hit3D &h = (*this)[i];
    double v = 0, sig = 0;
    if (fn)
      fn(*this, i, &v, &sig);
    else
      Complete(h.fView == geo::kX ? yLayers : xLayers, h.fZ, &v, &sig);
    if (h.fView == geo::kX) {
      h.fY = v;
      h.fSigY = sig;
    } else {
      h.fX = v;
      h.fSigX = sig;
    }
  }
}

void HitList3D::SortByZ() {
  std::stable_sort(begin(), end(),
                   [](const Hit3D &a, const Hit3D &b) { return a.fZ < b.fZ; });
}

} // namespace bpfit
