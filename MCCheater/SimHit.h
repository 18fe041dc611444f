// A cheated hit: the cell hit that the simulation truth alone makes of one cell, with its world
// position, total deposited energy and, per depositing track, parallel lists of track ids, PDG
// codes, energies and entry times. Event product std::vector<cheat::SimHit>.
#pragma once

#include <vector>

#include "RecoBaseHit/CellHit.h"

namespace cheat {

class SimHit : public rb::CellHit {
public:
  SimHit() = default;
  /// Copies the cell-hit part, then every field.
  SimHit(const SimHit& other);
  SimHit& operator=(const SimHit&) = default;
  ~SimHit() override = default;

  void SetCoorX(double x) { fCoorX = x; }
  void SetCoorY(double y) { fCoorY = y; }
  void SetCoorZ(double z) { fCoorZ = z; }
  void SetTotE(double e) { fTotE = e; }
  void SetNP(unsigned short n) { fNP = n; }
  void SetTrID(std::vector<int> ids) { fTrID = std::move(ids); }
  void SetPID(std::vector<int> pdgs) { fPID = std::move(pdgs); }
  void SetEnD(std::vector<double> energies) { fEnD = std::move(energies); }
  void SetTim(std::vector<double> times) { fTim = std::move(times); }

  double CoorX() const { return fCoorX; }        ///< world x, cm
  double CoorY() const { return fCoorY; }        ///< world y, cm
  double CoorZ() const { return fCoorZ; }        ///< world z, cm
  double TotE() const { return fTotE; }          ///< GeV
  unsigned short NP() const { return fNP; }      ///< distinct tracks
  const std::vector<int>& TrID() const { return fTrID; }
  const std::vector<int>& PID() const { return fPID; }
  const std::vector<double>& EnD() const { return fEnD; }  ///< GeV
  const std::vector<double>& Tim() const { return fTim; }  ///< ns

  double fCoorX = 0;
  double fCoorY = 0;
  double fCoorZ = 0;
  double fTotE = 0;
  unsigned short fNP = 0;
  std::vector<int> fTrID;
  std::vector<int> fPID;
  std::vector<double> fEnD;
  std::vector<double> fTim;
};

}  // namespace cheat
