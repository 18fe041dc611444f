// Materials along a line or polyline and the kinematics of a particle that
// stops at its end: the shared core of Path and ScatteringSurfaces. Energies in
// GeV, lengths in cm.
#pragma once

#include <memory>
#include <vector>

class TGeoMaterial;

namespace bpfit {

/// What the energy loss and scattering need of a material; density 0 is vacuum.
struct Medium {
  double density = 0;      ///< g/cm3
  double zOverA = 0;       ///< mol/g
  double excitationEV = 0; ///< mean excitation energy, eV
  double radLen = 0;       ///< cm; 0 means none (vacuum)

  /// The medium of a geometry material; null is vacuum.
  static Medium Of(const TGeoMaterial *m);
  double RadiationLengths(double length) const {
    return radLen > 0 ? length / radLen : 0;
  }
};

/// CSDA range of a particle of one mass in one medium: Bethe-Bloch with
/// Sternheimer's general density-effect parameters, tabulated once on a
/// logarithmic kinetic-energy grid.
class RangeTable {
public:
  RangeTable(const Medium &medium, double mass);
  /// Mean electronic stopping power (GeV cm2/g) at kinetic energy t (GeV).
  double StoppingPower(double t) const;
  /// Range (g/cm2) of kinetic energy t >= 0; 0 at t = 0.
  double Range(double t) const;
  /// Kinetic energy whose range is r (g/cm2), r >= 0.
  double KineticEnergy(double r) const;

  /// The shared table of a medium and mass (built on first use, kept for the
  /// process).
  static const RangeTable &For(const Medium &medium, double mass);

private:
  Medium fMedium;
  double fMass;
  std::vector<double> fLogT, fLogR;
};

/// Mass (GeV) of a particle code (13, 211, 2212 and their antiparticles);
/// kBAD_P otherwise.
double MassOfPdg(int pdg);

class MaterialProfile {
public:
  struct Piece {
    double s0; ///< start position along the profile
    double length;
    Medium medium;
  };

  /// Appends a stretch of one medium.
  void Add(double length, const Medium &medium);
  double Length() const { return fLength; }
  const std::vector<Piece> &Pieces() const { return fPieces; }

  /// Radiation lengths from position 0 to s (0 <= s <= Length()), O(log n).
  double X0(double s) const;
  /// Kinetic energy at s of a particle of this mass that stops at Length(),
  /// O(log n).
  double KineticEnergy(double s, double mass) const;
  /// Index of the piece that holds s.
  std::size_t PieceAt(double s) const;
  /// Kinetic energy at the end of piece k.
  double ExitEnergy(std::size_t k, double mass) const;

private:
  const std::vector<double> &EnergiesFor(double mass) const;

  std::vector<Piece> fPieces;
  std::vector<double>
      fX0; ///< radiation lengths at the start of each piece, and at the end
  double fLength = 0;
  /// Kinetic energies at the piece boundaries, per mass, filled on first use.
  mutable std::vector<std::pair<double, std::vector<double>>> fEnergies;
};

} // namespace bpfit
