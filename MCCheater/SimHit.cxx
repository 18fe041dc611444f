#include "MCCheater/SimHit.h"
#include "MCCheater/SimTrack.h"

namespace cheat {

SimHit::SimHit(const SimHit& o)
  : rb::CellHit(o),
    fCoorX(o.fCoorX),
    fCoorY(o.fCoorY),
    fCoorZ(o.fCoorZ),
    fTotE(o.fTotE),
    fNP(o.fNP),
    fTrID(o.fTrID),
    fPID(o.fPID),
    fEnD(o.fEnD),
    fTim(o.fTim)
{
}

SimTrack::SimTrack(const SimTrack& o) : rb::Track(o), fPID(o.fPID), fTrackID(o.fTrackID) {}

}  // namespace cheat
