#include "RecoBaseHit/CellHit.h"

#include <algorithm>
#include <iomanip>
#include <iostream>

namespace rb {

CellHit::CellHit(const rawdata::RawDigit& rd, int id) : rawdata::RawDigit(rd), fID(id) {}

bool CellHit::operator==(const CellHit& other) const
{
  // Compared directly rather than through TDC(), so that hits without a time stamp compare (equal
  // when neither has one) instead of stopping the job.
  const bool sameTDC = fTDC.empty() ? other.fTDC.empty() : !other.fTDC.empty() && fTDC[0] == other.fTDC[0];
  return fPlane == other.fPlane && fCell == other.fCell && ADC() == other.ADC() && sameTDC;
}

void CellHit::Print() const { std::cout << *this; }

std::ostream& operator<<(std::ostream& o, const CellHit& h)
{
  o << std::setiosflags(std::ios::fixed) << std::setprecision(2);
  o << " View = " << std::setw(5) << std::right << int(h.View()) << " ID = " << std::setw(5) << std::right << h.ID()
    << " Plane = " << std::setw(5) << std::right << h.Plane() << " Cell = " << std::setw(5) << std::right << h.Cell()
    << " Channel = " << std::setw(5) << std::right << h.Channel() << " TDC = " << std::setw(5) << std::right
    << (h.NTDC() ? h.TDC() : 0) << " TNS = " << std::setw(5) << std::right << h.TNS() << " ADC = " << std::setw(5) << std::right
    << h.ADC() << " PE = " << std::setw(5) << std::right << h.PE();
  return o;
}

bool CompareByPlane(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b) { return a->Plane() < b->Plane(); }
bool CompareByCell(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b) { return a->Cell() < b->Cell(); }
bool CompareByTime(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b) { return a->TNS() < b->TNS(); }
bool CompareByPlaneAndCell(const art::Ptr<CellHit>& a, const art::Ptr<CellHit>& b)
{
  return a->Plane() != b->Plane() ? a->Plane() < b->Plane() : a->Cell() < b->Cell();
}

void SortByPlane(std::vector<art::Ptr<CellHit>>& c) { std::sort(c.begin(), c.end(), CompareByPlane); }
void SortByCell(std::vector<art::Ptr<CellHit>>& c) { std::sort(c.begin(), c.end(), CompareByCell); }
void SortByTime(std::vector<art::Ptr<CellHit>>& c) { std::sort(c.begin(), c.end(), CompareByTime); }
void SortByPlaneAndCell(std::vector<art::Ptr<CellHit>>& c) { std::sort(c.begin(), c.end(), CompareByPlaneAndCell); }
void SortByPlane(art::PtrVector<CellHit>& c) { std::sort(c.begin(), c.end(), CompareByPlane); }
void SortByCell(art::PtrVector<CellHit>& c) { std::sort(c.begin(), c.end(), CompareByCell); }
void SortByTime(art::PtrVector<CellHit>& c) { std::sort(c.begin(), c.end(), CompareByTime); }
void SortByPlaneAndCell(art::PtrVector<CellHit>& c) { std::sort(c.begin(), c.end(), CompareByPlaneAndCell); }

}  // namespace rb
