#include "TrackFit/LocatedChan.h"

#include <algorithm>

namespace trk {

bool CompareByPlane(trk::LocatedChan a, trk::LocatedChan b) { return a.Plane() < b.Plane(); }
bool CompareByCell(trk::LocatedChan a, trk::LocatedChan b) { return a.Cell() < b.Cell(); }
void SortByPlane(std::vector<trk::LocatedChan>& c) { std::sort(c.begin(), c.end(), CompareByPlane); }
void SortByCell(std::vector<trk::LocatedChan>& c) { std::sort(c.begin(), c.end(), CompareByCell); }

}  // namespace trk
