#include "ReMId/ReMId.h"

#include <algorithm>

namespace remid {

ReMId::ReMId() : rb::PID(13, -1) {}

void ReMId::AddDedx(double dedx, double frac, bool used, bool vertex)
{
  fdedx.push_back(dedx);
  ffracDistFromStart.push_back(frac);
  fdedxused.push_back(used ? 1 : 0);
  fdedxvert.push_back(vertex ? 1 : 0);
}

void ReMId::SetDedxUsed(unsigned int i, bool used) { fdedxused.at(i) = used ? 1 : 0; }
void ReMId::SetDedxVertex(unsigned int i, bool vertex) { fdedxvert.at(i) = vertex ? 1 : 0; }

void ReMId::AddScatter(const TVector3& pos, double cosScat)
{
  fscatLocation.push_back(pos);
  fcosScatAngle.push_back(cosScat);
}

double ReMId::AvgDedx() const
{
  double sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < fdedx.size(); ++i)
    if (fdedxused[i]) sum += fdedx[i], ++n;
  return n ? sum / n : 0;
}

int ReMId::NMeasurementPlanes() const { return static_cast<int>(std::count(fdedxused.begin(), fdedxused.end(), 1)); }
int ReMId::NVertexPlanes() const { return static_cast<int>(std::count(fdedxvert.begin(), fdedxvert.end(), 1)); }

}  // namespace remid
