/*
 * Computes the record of one slice from plain numbers and vectors, without the event or the
 * geometry service. ComputeNueCosRej fills independent groups in turn: hits per plane, face
 * distances, angle between showers, vertex quantities and shower maximum. Each group that could
 * lack input has its own guard, so a missing one leaves its values at -5 without stopping the
 * rest. TransverseFraction serves all three prong quantities and differs between them only in the
 * predicate it is given.
 */
#include "CosRej/func/NueCosRejVars.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace cosrej {

namespace {

/// Energy-weighted transverse fraction sum(E |dir x beam|) / sum(E) of the chosen prongs; -5
/// without energy.
template <class Pick>
double TransverseFraction(const std::vector<VertexProng>& prongs, const TVector3& beam, Pick pick) {
  double pt = 0, total = 0;
  for (const VertexProng& p : prongs) {
    // Written as !(energy > 0) so that a NaN energy is dropped too, instead of spoiling both sums.
    if (!pick(p) || !(p.energy > 0) || p.dir.Mag2() == 0) continue;
    // The cross product's length is the sine of the angle only if beam is a unit vector, which the
    // caller ensures.
    pt += p.energy * p.dir.Unit().Cross(beam).Mag();
    total += p.energy;
  }
  return total > 0 ? pt / total : -5;
}

}  // namespace

NueCosRej ComputeNueCosRej(const NueCosRejInput& in) {
  NueCosRej out;
  if (in.slicePlanes > 0) out.SetHitsPerPlane(double(in.sliceHits) / double(in.slicePlanes));

  // Faces: top +y, bottom -y, front z = 0, back z = length, west +x, east -x.
  const TVector3& a = in.leading.start;
  const TVector3& b = in.leading.stop;
  out.SetStartDistToTop(in.halfHeight - a.Y());
  out.SetStartDistToBottom(a.Y() + in.halfHeight);
  out.SetStartDistToFront(a.Z());
  out.SetStartDistToBack(in.length - a.Z());
  out.SetStartDistToWest(in.halfWidth - a.X());
  out.SetStartDistToEast(a.X() + in.halfWidth);
  out.SetStopDistToTop(in.halfHeight - b.Y());
  out.SetStopDistToBottom(b.Y() + in.halfHeight);
  out.SetStopDistToFront(b.Z());
  out.SetStopDistToBack(in.length - b.Z());
  out.SetStopDistToWest(in.halfWidth - b.X());
  out.SetStopDistToEast(b.X() + in.halfWidth);

  const bool haveDir = in.leading.dir.Mag2() > 0;
  if (in.secondDir && haveDir && in.secondDir->Mag2() > 0) {
    const double c = in.leading.dir.Unit().Dot(in.secondDir->Unit());
    // Rounding can push the dot product of parallel unit vectors just past 1, where acos returns
    // NaN.
    out.SetAngleToNextShower(std::acos(std::clamp(c, -1.0, 1.0)));
  }

  if (in.vertex) {
    const TVector3 beam = in.beamDir.Mag2() > 0 ? in.beamDir.Unit() : TVector3(0, 0, 1);
    const TVector3 v = *in.vertex;
    // With the vertex 30 cm above the start in y and the shower along z, the cross product has
    // length 30.
    if (haveDir) out.SetShowerDistToVtx((v - a).Cross(in.leading.dir.Unit()).Mag());
    out.SetProngTransMom(TransverseFraction(in.prongs, beam, [](const VertexProng&) { return true; }));
    // A gap of exactly 10 cm counts as attached; the two predicates are complementary.
    out.SetParticleShowerTransMom(TransverseFraction(
        in.prongs, beam, [&](const VertexProng& p) { return (p.start - v).Mag() <= kPhotonGapCm; }));
    out.SetPhotonShowerTransMom(TransverseFraction(
        in.prongs, beam, [&](const VertexProng& p) { return (p.start - v).Mag() > kPhotonGapCm; }));
  }

  // Shower maximum: the weighted mean position of the leading shower's heaviest plane (the first
  // of equal planes).
  std::map<unsigned, double> planeWeight;
  for (const ShowerHit& h : in.leading.hits)
    if (h.weight > 0) planeWeight[h.plane] += h.weight;
  if (!planeWeight.empty()) {
    // The map is ordered by plane number, so among equal weights the lowest plane wins.
    const auto heaviest = std::max_element(planeWeight.begin(), planeWeight.end(),
                                           [](const auto& x, const auto& y) { return x.second < y.second; });
    TVector3 sum(0, 0, 0);
    // Must select the same hits as the plane sum, which is the divisor. Weights 3, 1, 3 at x = 10,
    // 20, 10 give 80 / 7, about 11.43.
    for (const ShowerHit& h : in.leading.hits)
      if (h.plane == heaviest->first && h.weight > 0) sum += h.weight * h.pos;
    sum *= 1.0 / heaviest->second;
    out.SetShowerMaxX(sum.X());
    out.SetShowerMaxY(sum.Y());
    out.SetShowerMaxZ(sum.Z());
  }
  return out;
}

}  // namespace cosrej
