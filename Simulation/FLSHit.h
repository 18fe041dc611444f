// The true energy one simulated particle deposited in one scintillator cell during one passage:
// the cell, the particle, and the step points (in the cell's local frame, cm) with kinetic energy
// (GeV) and global time (ns), plus the deposit of each step with and without Birks quenching.
// A complete hit has n steps and n + 1 points.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "OnyxDAQConventions/CellUniqueId.h"

namespace sim {

class FLSHit {
public:
  FLSHit() = default;

  // ---- filling ----
  void SetCellUniqueId(const geo::CellUniqueId& id) { fId = id; }
  void SetPlane(int plane) { fPlaneId = static_cast<unsigned short>(plane); }
  void SetCell(int cell) { fCellId = static_cast<unsigned short>(cell); }
  void SetPDG(int pdg) { fPDG = pdg; }
  void SetTrackId(int id) { fTrackId = id; }
  /// Appends one point.
  void AddPos(float x, float y, float z, double t, float energy);
  /// Appends one step's deposit.
  void AddEdep(float edep) { fVectorEdep.push_back(edep); }
  void AddEdepBirks(float edep) { fVectorEdepBirks.push_back(edep); }
  /// Plane, cell, track id and PDG code to 0, every list emptied; the cell unique id stays.
  void Clear();

  // ---- reading ----
  geo::CellUniqueId GetCellUniqueId() const { return fId; }
  int GetPlaneID() const { return fPlaneId; }
  int GetCellID() const { return fCellId; }
  int GetPDG() const { return fPDG; }
  int GetTrackID() const { return fTrackId; }
  int GetNPoints() const { return static_cast<int>(fX.size()); }
  int GetNSteps() const { return static_cast<int>(fVectorEdep.size()); }

  /// Point i; std::out_of_range outside the list.
  float GetX(int i) const { return fX.at(i); }
  float GetY(int i) const { return fY.at(i); }
  float GetZ(int i) const { return fZ.at(i); }
  double GetT(int i) const { return fT.at(i); }
  float GetEnergy(int i) const { return fEnergy.at(i); }

  /// The first point; std::out_of_range when there is none.
  float GetEntryX() const { return fX.at(0); }
  float GetEntryY() const { return fY.at(0); }
  float GetEntryZ() const { return fZ.at(0); }
  float GetEntryEnergy() const { return fEnergy.at(0); }
  float GetEntryT() const { return static_cast<float>(fT.at(0)); }
  /// The last point; 0 when there is none.
  float GetExitX() const { return fX.empty() ? 0 : fX.back(); }
  float GetExitY() const { return fY.empty() ? 0 : fY.back(); }
  float GetExitZ() const { return fZ.empty() ? 0 : fZ.back(); }
  float GetExitEnergy() const { return fEnergy.empty() ? 0 : fEnergy.back(); }
  float GetExitT() const { return fT.empty() ? 0 : static_cast<float>(fT.back()); }

  /// Sums of the per-step deposits (in double, returned as float).
  float GetEdep() const;
  float GetEdepBirks() const;
  /// Deposit of one step; requires 0 <= step < GetNSteps().
  float GetEdep(int step) const;
  float GetEdepBirks(int step) const;

  /// Straight distance between points step and step + 1 (cm); requires both points to exist.
  float GetPathLength(int step) const;
  float GetTotalPathLength() const;
  /// fEnergy[step] - fEnergy[step + 1]; requires both points to exist.
  float GetEnergyLoss(int step) const;
  /// Entry minus exit kinetic energy.
  float GetTotalEnergyLoss() const { return GetEntryEnergy() - GetExitEnergy(); }

  /// Midpoint of a step in one coordinate list; requires step >= 0 and step + 1 < xyz.size().
  float GetXYZAverage(const std::vector<float>& xyz, int step) const;
  /// Path-length-weighted mean of the step midpoints (0/0, NaN, without any length).
  float GetXYZAverage(const std::vector<float>& xyz) const;
  float GetXAverage() const { return GetXYZAverage(fX); }
  float GetYAverage() const { return GetXYZAverage(fY); }
  float GetZAverage() const { return GetXYZAverage(fZ); }
  float GetXAverage(int step) const { return GetXYZAverage(fX, step); }
  float GetYAverage(int step) const { return GetXYZAverage(fY, step); }
  float GetZAverage(int step) const { return GetXYZAverage(fZ, step); }

  /// Runs every consistency test; false when any fails. With `print_errors` each failure writes
  /// its message to `os`.
  bool IsFLSHitReasonable(bool print_errors, std::ostream& os) const;

  /// Same cell and equal entry times (as float); both need a point.
  bool operator==(const FLSHit& o) const;
  /// By cell unique id, then entry time; both need a point.
  bool operator<(const FLSHit& o) const;

  geo::CellUniqueId fId = 0;
  unsigned short fPlaneId = 0;
  unsigned short fCellId = 0;
  int fPDG = 0;
  int fTrackId = 0;
  std::vector<float> fX;
  std::vector<float> fY;
  std::vector<float> fZ;
  std::vector<float> fEnergy;
  std::vector<double> fT;
  std::vector<float> fVectorEdep;
  std::vector<float> fVectorEdepBirks;
};

/// One line without line end (fixed, precision 2, left set on the stream); see docs/event-data-model.md.
/// Throws std::out_of_range for a hit without points.
std::ostream& operator<<(std::ostream& o, const FLSHit& h);

}  // namespace sim
