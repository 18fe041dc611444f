// A channel (plane, cell) with the hit it carries, its centre and its half-widths: the merger's
// record of a cell near a track. It owns nothing; the hit pointer refers into the event's hits.
#pragma once

#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBaseHit/CellHit.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace trk {

class LocatedChan : public geo::OfflineChan {
public:
  LocatedChan() = default;
  LocatedChan(int plane, int cell)
    : geo::OfflineChan(static_cast<unsigned short>(plane), static_cast<unsigned short>(cell))
  {
  }

  void SetHit(art::Ptr<rb::CellHit> chit) { fHit = chit; }
  art::Ptr<rb::CellHit> GetHit() const { return fHit; }

  void SetCenter(double x, double y, double z) { fcenter.SetXYZ(x, y, z); }
  void GetCenter(double* xyz) const { fcenter.GetXYZ(xyz); }

  void SetHalfWidths(double dx, double dy, double dz) { fhalfwidths.SetXYZ(dx, dy, dz); }
  void GetHalfWidths(double* dxyz) const { fhalfwidths.GetXYZ(dxyz); }

  art::Ptr<rb::CellHit> fHit;
  TVector3 fcenter;
  TVector3 fhalfwidths;
};

bool CompareByPlane(trk::LocatedChan a, trk::LocatedChan b);
bool CompareByCell(trk::LocatedChan a, trk::LocatedChan b);
/// In-place sorts by plane or by cell only; entries with equal keys end in no particular order.
void SortByPlane(std::vector<trk::LocatedChan>& c);
void SortByCell(std::vector<trk::LocatedChan>& c);

}  // namespace trk
