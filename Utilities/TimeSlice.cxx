#include "Utilities/TimeSlice.h"

#include <algorithm>

#include "CMap/CMap.h"
#include "Geometry/Geometry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace util {

void TimeSort(std::vector<art::Ptr<rawdata::RawDigit>>& digits)
{
  std::stable_sort(digits.begin(), digits.end(),
                   [](const art::Ptr<rawdata::RawDigit>& a, const art::Ptr<rawdata::RawDigit>& b) {
                     return a->TDC() < b->TDC();
                   });
}

void CountXY(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, unsigned first, unsigned last, unsigned& nx,
             unsigned& ny)
{
  nx = ny = 0;
  if (digits.empty() || first > last) return;
  last = std::min<unsigned>(last, unsigned(digits.size()) - 1);
  art::ServiceHandle<cmap::CMap> cmap;
  art::ServiceHandle<geo::Geometry> geom;
  for (unsigned i = first; i <= last; ++i) {
    if (geom->Plane(cmap->GetPlane(digits[i].get()))->View() == geo::kX) ++nx;
    else ++ny;
  }
}

unsigned TimeSlice(const std::vector<art::Ptr<rawdata::RawDigit>>& digits, int ticks, unsigned nhit, unsigned nhitX,
                   unsigned nhitY, std::vector<std::pair<unsigned, unsigned>>& out)
{
  unsigned kept = 0;
  auto close = [&](unsigned first, unsigned last) {
    if (last - first + 1 < nhit) return;
    if (nhitX > 0 || nhitY > 0) {  // views need the services: only asked for when cut on
      unsigned nx, ny;
      CountXY(digits, first, last, nx, ny);
      if (nx < nhitX || ny < nhitY) return;
    }
    out.emplace_back(first, last);
    ++kept;
  };
  unsigned first = 0;
  for (unsigned i = 1; i < digits.size(); ++i)
    if (digits[i]->TDC() - digits[i - 1]->TDC() > ticks) {
      close(first, i - 1);
      first = i;
    }
  if (!digits.empty()) close(first, unsigned(digits.size()) - 1);
  return kept;
}

}  // namespace util
