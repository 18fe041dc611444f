// The electron-neutrino sandbox record: experimental selection variables of one slice
// (containment, MIP-like hits and their box, hit-pattern fractions, live cells to the edge) and,
// in simulated events, pion and neutral-pion photon truth. Plain value with public members that
// the producer writes and readers read directly; declaration order is the stored layout.
#pragma once

#include <cstdint>

#include "TVector3.h"

namespace nuesand {

class NueSandObj {
public:
  NueSandObj() = default;
  NueSandObj(bool inFid, const TVector3& sliceMean) : fInFid(inFid), fSliceMean(sliceMean) {}

  bool InFiducialVolume() const { return fInFid; }
  TVector3 SliceMeanPosition() const { return fSliceMean; }

  bool fInFid = false;
  TVector3 fSliceMean;
  int fNPi0 = 0;
  int fNPiPlus = 0;
  int fNPiMinus = 0;
  float fPi0Energy = 0;
  float fPiPlusEnergy = 0;
  float fPiMinusEnergy = 0;
  float fPhot0E = 0;
  float fPhot1E = 0;
  float fOpenCos = 0;
  float fConvL0 = 0;
  float fConvL1 = 0;
  int fMincellCosmic = 0;
  int fMincellWallCosmic = 0;
  int fMincellAvg = 0;
  int fMincellKalman = 0;
  float fAngleCosmic = 0;
  float fNMIPHits = 0;
  TVector3 fMIPMin;
  TVector3 fMIPMax;
  int fFilledPlanes = 0;
  uint32_t fExtentXPlanes = 0;
  uint32_t fExtentYPlanes = 0;
  int fMaxCellsInPlane = 0;
  int fMaxRowOfCells = 0;
  float fFracAngChanges = 0;
  float fFracAngChangesLoose = 0;
  float fFracModalHits = 0;
  float fFracNonContig = 0;
  float fFracNonContigLoose = 0;
  int fMaxGap = 0;
};

}  // namespace nuesand
