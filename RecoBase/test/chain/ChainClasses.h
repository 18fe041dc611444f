// Test-only classes of the chain jobs with the shapes that later products take: an ntuple row of
// class version 10 with members left uninitialised, a track of plain pointers into a hit
// collection, a struct stored as map values, and floating-point sentinels.
#pragma once

#include <map>
#include <vector>

#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace chaintest {

/// An analysis ntuple row: the constructor sets the first six members and leaves the other six
/// as the storage held them, as such rows often do. They are stored as they are.
class NtRow {
public:
  NtRow() : fRun(0), fEvent(0), fNHits(0), fNPlanes(0), fFirstPlane(-1), fLastPlane(-1) {}
  int fRun, fEvent, fNHits, fNPlanes, fFirstPlane, fLastPlane;
  int fCalE, fRecoE, fNCellX, fNCellY, fContained, fPass;
};

/// A track holding plain pointers (not a PtrVector) into a hit collection.
struct ChainTrack {
  std::vector<art::Ptr<rb::CellHit>> fHits;
  float fLength = 0;
};

/// A per-plane summary, stored as the value of a map.
struct Mean {
  float fMean = 0;
  double fRMS = 0;
  int fN = 0;
};

/// Values a float-to-float copy or a text conversion would change.
struct Sentinels {
  float fSNaNf = 0;
  double fSNaNd = 0;
  float fQNaNf = 0;
  double fNegZero = 0;
  float fInf = 0;
  double fMinusInf = 0;
  float fDenormal = 0;
  double fLowest = 0;
  float fMaxf = 0;
  int fMinInt = 0;
  unsigned int fMaxUInt = 0;
  std::vector<float> fSNaNs;
};

}  // namespace chaintest
