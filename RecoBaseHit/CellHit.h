// A raw digit placed in the detector (plane, cell, view) and calibrated to photo-electrons and
// nanoseconds. Hits are event products (std::vector<rb::CellHit>); everything downstream refers to
// them through art::Ptr, so a hit must outlive every cluster that names it.
#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "RawData/RawDigit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace rb {

class CellHit : public rawdata::RawDigit {
public:
  CellHit() = default;
  /// A copy of `rd` with the hit fields at their defaults and identifier `id`.
  CellHit(const rawdata::RawDigit& rd, int id = 0);
  CellHit(const CellHit&) = default;
  CellHit& operator=(const CellHit&) = default;
  CellHit(CellHit&&) = default;
  CellHit& operator=(CellHit&&) = default;
  ~CellHit() override = default;

  unsigned short Plane() const { return fPlane; }
  unsigned short Cell() const { return fCell; }
  geo::View_t View() const { return fView; }
  float PE() const { return fPE; }
  float TNS() const { return fTNS; }
  int ID() const { return fID; }
  bool GoodTiming() const { return !fCoarseTiming; }
  std::pair<unsigned int, unsigned int> PlaneCellPair() const { return {fPlane, fCell}; }

  void SetPlane(unsigned short plane) { fPlane = plane; }
  void SetCell(unsigned short cell) { fCell = cell; }
  void SetView(geo::View_t view) { fView = view; }
  void SetPE(float pe) { fPE = pe; }
  void SetID(int id) { fID = id; }
  /// Stores the time (ns); `good` false marks it as of coarse precision only.
  void SetTNS(float tns, bool good)
  {
    fTNS = tns;
    fCoarseTiming = !good;
  }

  /// By plane, then cell; two hits of one channel are equivalent.
  bool operator<(const CellHit& other) const
  {
    return fPlane != other.fPlane ? fPlane < other.fPlane : fCell < other.fCell;
  }
  /// Same plane, cell, ADC() and first TDC value (other fields are not compared; two hits without
  /// TDC values have equal ones).
  bool operator==(const CellHit& other) const;

  /// Writes the hit (operator<<) to standard output, no line end.
  void Print() const;

  unsigned short fPlane = 0;
  unsigned short fCell = 0;
  geo::View_t fView = geo::kXorY;
  float fPE = 0;
  float fTNS = 0;
  int fID = 0;
  bool fCoarseTiming = false;
};

/// Fixed notation, precision 2 (left set on the stream), each value right-aligned in width 5:
/// " View = " " ID = " " Plane = " " Cell = " " Channel = " " TDC = " " TNS = " " ADC = " " PE = "
/// (TDC 0 for a hit without TDC values).
std::ostream& operator<<(std::ostream& o, const CellHit& h);

bool CompareByPlane(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b);
bool CompareByCell(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b);
bool CompareByTime(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b);
bool CompareByPlaneAndCell(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b);

/// In-place sorts with the matching comparison; not stable.
void SortByPlane(std::vector<art::Ptr<CellHit>>& c);
void SortByCell(std::vector<art::Ptr<CellHit>>& c);
void SortByTime(std::vector<art::Ptr<CellHit>>& c);
void SortByPlaneAndCell(std::vector<art::Ptr<CellHit>>& c);
void SortByPlane(art::PtrVector<CellHit>& c);
void SortByCell(art::PtrVector<CellHit>& c);
void SortByTime(art::PtrVector<CellHit>& c);
void SortByPlaneAndCell(art::PtrVector<CellHit>& c);

}  // namespace rb
