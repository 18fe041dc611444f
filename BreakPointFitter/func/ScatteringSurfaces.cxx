#include "BreakPointFitter/func/ScatteringSurfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BreakPointFitter/func/BPException.h"
#include "GeometryObjects/GeometryBase.h"

namespace bpfit {

namespace {

/// Below this kinetic energy (GeV) the energy tolerance no longer closes
/// stretches: the loss fraction per stretch would otherwise shrink the
/// stretches without end as the particle stops.
constexpr double kEnergyFloor = 0.005;
/// Thinner stretches get this thickness in Highland's formula, whose logarithm
/// fails near 0.
constexpr double kMinRadiationLengths = 1e-5;

bool BadTolerance(double v) { return !(v > 0) || !std::isfinite(v); }

/// Position within piece p where the kinetic energy falls to target (the piece
/// is entered with energy tin); +inf when it does not within the piece.
double WhereEnergyFalls(const MaterialProfile::Piece &p, double tin,
                        double target, double mass) {
  if (p.medium.density <= 0 || target <= 0)
    return std::numeric_limits<double>::infinity();
  const RangeTable &table = RangeTable::For(p.medium, mass);
  return (table.Range(tin) - table.Range(target)) / p.medium.density;
}

} // namespace

ScatteringSurfaces::ScatteringSurfaces(int pdg, double dStol, double dXtol,
                                       double dTtol)
    : fMass(MassOfPdg(pdg)), fdStol(dStol), fdXtol(dXtol), fdTtol(dTtol) {
  if (BadTolerance(dStol))
    BP_THROW(BPException::kBAD_P, dStol);
  if (BadTolerance(dXtol))
    BP_THROW(BPException::kBAD_RADL, dXtol);
  if (BadTolerance(dTtol) || dTtol >= 1)
    BP_THROW(BPException::kBAD_KE, dTtol);
}

double ScatteringSurfaces::S(unsigned int i) const {
  if (i >= fS.size())
    BP_THROW(BPException::kINDEX, i);
  return fS[i];
}

double ScatteringSurfaces::SigAlpha(unsigned int i) const {
  if (i >= fSigAlpha.size())
    BP_THROW(BPException::kINDEX, i);
  return fSigAlpha[i];
}

void ScatteringSurfaces::MakeSurfaces(const geo::GeometryBase &geom,
                                      const TVector3 &p0, const TVector3 &p1,
                                      const std::vector<double> &s) {
  fS.clear();
  fSigAlpha.clear();
  for (double v : s) {
    if (!std::isfinite(v))
      BP_THROW(BPException::kNAN, v);
  }
  if (s.size() < 2 || !(s.back() > s.front()) || !((p1 - p0).Mag() > 0))
    return;
  std::vector<double> ds;
  std::vector<const TGeoMaterial *> m;
  geom.MaterialsBetweenPoints(p0, p1, ds, m);
  MaterialProfile profile;
  for (std::size_t k = 0; k < ds.size(); ++k)
    profile.Add(ds[k], Medium::Of(m[k]));
  MakeSurfaces(profile, s.front(), s.back());
}

void ScatteringSurfaces::MakeSurfaces(const MaterialProfile &profile,
                                      double sFirst, double sLast) {
  fS.clear();
  fSigAlpha.clear();
  const double length = profile.Length();
  if (!(length > 0) || !(sLast > sFirst))
    return;
  const auto &pieces = profile.Pieces();

  // A stretch runs from `start` (position, radiation lengths, kinetic energy
  // there).
  double start = 0, startX = 0, startT = profile.KineticEnergy(0, fMass);
  auto close = [&](double end) {
    const double endX = profile.X0(end);
    const double thickness = endX - startX;
    // The surface sits where half the stretch's radiation lengths lie behind
    // it.
    double mid = 0.5 * (start + end);
    if (thickness > 0) {
      const double half = startX + 0.5 * thickness;
      // Search the pieces of the stretch for the one that holds the half-way
      // thickness.
      std::size_t j = profile.PieceAt(start);
      for (; j < pieces.size(); ++j) {
        const auto &p = pieces[j];
        const double x1 = profile.X0(std::min(p.s0 + p.length, end));
        if (x1 >= half) {
          const double x0 = profile.X0(std::max(p.s0, start));
          const double from = std::max(p.s0, start);
          const double to = std::min(p.s0 + p.length, end);
          mid = x1 > x0 ? from + (half - x0) / (x1 - x0) * (to - from) : from;
          break;
        }
      }
    }
    const double t = profile.KineticEnergy(mid, fMass);
    const double p = std::sqrt(t * t + 2 * t * fMass);
    const double beta = p / (t + fMass);
    const double x = std::max(thickness, kMinRadiationLengths);
    double sig =
        p > 0 ? 0.0136 / (beta * p) * std::sqrt(x) * (1 + 0.038 * std::log(x))
              : 0;
    if (!(sig > 0) || !std::isfinite(sig))
      sig = M_PI / 2; // a stopped particle: any angle
    const double sMid = sFirst + (sLast - sFirst) * mid / length;
    if (sMid > sFirst && sMid < sLast && (fS.empty() || sMid > fS.back())) {
      fS.push_back(sMid);
      fSigAlpha.push_back(std::min(sig, M_PI / 2));
    }
    start = end;
    startX = endX;
    startT = profile.KineticEnergy(end, fMass);
  };

  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto &piece = pieces[k];
    const double pieceEnd = piece.s0 + piece.length;
    for (;;) {
      const double here = std::max(start, piece.s0);
      // Where each tolerance would close the stretch within this piece.
      double end = start + fdStol;
      if (piece.medium.radLen > 0) {
        end = std::min(end, here + (startX + fdXtol - profile.X0(here)) *
                                       piece.medium.radLen);
      }
      if (startT > kEnergyFloor) {
        const double tin = profile.KineticEnergy(here, fMass);
        end = std::min(
            end,
            here + WhereEnergyFalls(piece, tin, startT * (1 - fdTtol), fMass));
      }
      // The trailing remainder, shorter than any tolerance, gets no surface.
      if (end >= pieceEnd || end >= length)
        break;
      close(std::max(end, here + 1e-9));
    }
  }
}

} // namespace bpfit
