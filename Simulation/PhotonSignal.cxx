#include "Simulation/PhotonSignal.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace sim {

bool CompareByPlaneAndCell(const PhotonSignal& a, const PhotonSignal& b)
{
  return a.Plane() != b.Plane() ? a.Plane() < b.Plane() : a.Cell() < b.Cell();
}

bool CompareByNPhoton(const PhotonSignal& a, const PhotonSignal& b) { return a.NPhoton() < b.NPhoton(); }

void SortByPlaneAndCell(std::vector<sim::PhotonSignal>& v) { std::sort(v.begin(), v.end(), CompareByPlaneAndCell); }
void SortByNPhoton(std::vector<sim::PhotonSignal>& v) { std::sort(v.begin(), v.end(), CompareByNPhoton); }

std::ostream& operator<<(std::ostream& o, const PhotonSignal& s)
{
  o << std::setiosflags(std::ios::fixed) << std::setprecision(2);
  o << "TrackId = " << std::setw(5) << s.TrackId() << " TimeMean = " << std::setw(5) << s.TimeMean()
    << " Cell# = " << std::setw(5) << s.Cell() << " Plane# = " << std::setw(5) << s.Plane()
    << " NPhoton = " << std::setw(5) << s.NPhoton();
  return o;
}

}  // namespace sim
