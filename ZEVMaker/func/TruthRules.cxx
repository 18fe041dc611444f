#include "ZEVMaker/func/TruthRules.h"

#include <cmath>
#include <cstdlib>

#include "GeometryObjects/Geo.h"
#include "ZEVMaker/func/SummaryRules.h"

namespace zev {

PrimaryOrder OrderPrimaries(const std::vector<StoredParticle>& particles, int lepPdg, double lepEnergy) {
  PrimaryOrder out;
  std::vector<bool> isLepton(particles.size(), false);
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const StoredParticle& p = particles[i];
    if (p.mother != 0 || p.pdg != lepPdg || !EssentiallyEqual(lepEnergy, p.energy, 0.0001)) continue;
    isLepton[i] = true;
    out.order.push_back(i);
    ++out.nLeptons;
  }
  for (std::size_t i = 0; i < particles.size(); ++i)
    if (particles[i].mother == 0 && !isLepton[i]) out.order.push_back(i);
  return out;
}

bool IsMichelElectron(int pdg, int mother, int motherPdg, const std::string& process) {
  return std::abs(pdg) == 11 && mother != 0 && std::abs(motherPdg) == 13 && process == "Decay";
}

BoxCrossing CrossDetectorBox(const std::vector<TVector3>& points, double halfWidth, double halfHeight, double length) {
  BoxCrossing out;
  auto inside = [&](const TVector3& v) {
    return std::abs(v.X()) <= halfWidth && std::abs(v.Y()) <= halfHeight && v.Z() >= 0 && v.Z() <= length;
  };
  // The box edge met going from `from` (inside) towards `to`.
  auto edge = [&](const TVector3& from, const TVector3& to) {
    const TVector3 dir = (to - from).Unit();
    const double xyz[3] = {from.X(), from.Y(), from.Z()}, d[3] = {dir.X(), dir.Y(), dir.Z()};
    double hit[3] = {0, 0, 0};
    geo::ProjectToBoxEdge(xyz, d, -halfWidth, halfWidth, -halfHeight, halfHeight, 0, length, hit);
    return TVector3(hit[0], hit[1], hit[2]);
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool in = inside(points[i]);
    if (in && !out.entered) {
      out.entered = true;
      out.enter = i == 0 ? points[i] : edge(points[i], points[i - 1]);
    }
    if (!in && out.entered && !out.exited) {
      out.exited = true;
      out.exit = edge(points[i - 1], points[i]);
    }
  }
  if (!points.empty()) out.stop = points.back();
  if (!out.entered)
    out.enter = out.exit = TVector3(-5e9, -5e9, -5e9);
  else if (!out.exited)
    out.exit = out.stop;
  return out;
}

void CalculateVisEFraction(std::vector<SRGenerator>& gens) {
  double sum = 0;
  for (const SRGenerator& g : gens) sum += g.visEinslc;
  if (sum == 0) return;
  for (SRGenerator& g : gens) g.fVisEfraction = g.visEinslc / sum;
}

}  // namespace zev
