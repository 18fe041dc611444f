#include "Simulation/FLSHit.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "Utilities/func/Assert.h"

namespace sim {

void FLSHit::AddPos(float x, float y, float z, double t, float energy)
{
  fX.push_back(x);
  fY.push_back(y);
  fZ.push_back(z);
  fT.push_back(t);
  fEnergy.push_back(energy);
}

void FLSHit::Clear()
{
  fPlaneId = 0;
  fCellId = 0;
  fTrackId = 0;
  fPDG = 0;
  fX.clear();
  fY.clear();
  fZ.clear();
  fEnergy.clear();
  fT.clear();
  fVectorEdep.clear();
  fVectorEdepBirks.clear();
}

namespace {
float Sum(const std::vector<float>& v)
{
  double s = 0;
  for (float x : v) s += x;
  return static_cast<float>(s);
}
}  // namespace

float FLSHit::GetEdep() const { return Sum(fVectorEdep); }
float FLSHit::GetEdepBirks() const { return Sum(fVectorEdepBirks); }

float FLSHit::GetEdep(int step) const
{
  ONYX_ASSERT(step >= 0 && step < GetNSteps());
  return fVectorEdep[step];
}

float FLSHit::GetEdepBirks(int step) const
{
  ONYX_ASSERT(step >= 0 && step < static_cast<int>(fVectorEdepBirks.size()));
  return fVectorEdepBirks[step];
}

float FLSHit::GetPathLength(int step) const
{
  ONYX_ASSERT(step >= 0 && step + 1 < GetNPoints() && step + 1 < static_cast<int>(fY.size()) &&
              step + 1 < static_cast<int>(fZ.size()));
  const double dx = fX[step + 1] - fX[step];
  const double dy = fY[step + 1] - fY[step];
  const double dz = fZ[step + 1] - fZ[step];
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float FLSHit::GetTotalPathLength() const
{
  double total = 0;
  for (int i = 0; i < GetNSteps(); ++i) total += GetPathLength(i);
  return static_cast<float>(total);
}

float FLSHit::GetEnergyLoss(int step) const
{
  ONYX_ASSERT(step >= 0 && step + 1 < static_cast<int>(fEnergy.size()));
  return fEnergy[step] - fEnergy[step + 1];
}

float FLSHit::GetXYZAverage(const std::vector<float>& xyz, int step) const
{
  ONYX_ASSERT(step >= 0 && step + 1 < static_cast<int>(xyz.size()));
  return (xyz[step] + xyz[step + 1]) * 0.5f;
}

float FLSHit::GetXYZAverage(const std::vector<float>& xyz) const
{
  double weights = 0;
  double sum = 0;
  for (int i = 0; i < GetNSteps(); ++i) {
    const double w = GetPathLength(i);
    weights += w;
    sum += w * GetXYZAverage(xyz, i);
  }
  return static_cast<float>(sum / weights);
}

bool FLSHit::IsFLSHitReasonable(bool print_errors, std::ostream& os) const
{
  bool ok = true;
  auto fail = [&](auto&&... parts) {
    ok = false;
    if (print_errors) (os << ... << parts);
  };
  const std::size_t sizes[] = {fX.size(), fY.size(), fZ.size(), fT.size(), fEnergy.size(), fVectorEdep.size(),
                               fVectorEdepBirks.size()};
  const char* names[] = {"fX", "fY", "fZ", "fT", "fEnergy", "fVectorEdep", "fVectorEdepBirks"};
  for (int i = 0; i < 7; ++i)
    if (sizes[i] < 2) fail("Vector ", names[i], " is empty\n");
  if (fY.size() != fX.size() || fZ.size() != fX.size() || fT.size() != fX.size() || fEnergy.size() != fX.size())
    fail("Vectors fX, fY, fZ, fT, fEnergy should have the same size, but they have sizes", " ", fX.size(), " ",
         fY.size(), " ", fZ.size(), " ", fT.size(), " ", fEnergy.size(), " respectively.\n");
  if (fVectorEdep.size() != fVectorEdepBirks.size())
    fail("Vectors fVectorEdep and fVectorEdepBirks, but they have sizes", " ", fVectorEdep.size(), " ",
         fVectorEdepBirks.size(), " respectively.\n");
  if (fX.size() != fVectorEdep.size() + 1)
    fail("Vector fX should have one more entry than fVectorEdep, but they have sizes", " ", fX.size(), " ",
         fVectorEdep.size(), " respectively.\n");
  for (std::size_t i = 1; i < fT.size(); ++i)
    if (fT[i] < fT[i - 1]) {
      fail("Vector fT did not increase monotonically\n");
      break;
    }
  for (std::size_t i = 1; i < fEnergy.size(); ++i)
    if (fEnergy[i] > fEnergy[i - 1]) {
      fail("Vector fEnergy did not decrease monotonically\n");
      break;
    }
  if (fId == 0) fail("fID is zero\n");
  return ok;
}

bool FLSHit::operator==(const FLSHit& o) const { return fId == o.fId && GetEntryT() == o.GetEntryT(); }

bool FLSHit::operator<(const FLSHit& o) const
{
  if (fId != o.fId) return fId < o.fId;
  return GetEntryT() < o.GetEntryT();
}

std::ostream& operator<<(std::ostream& o, const FLSHit& h)
{
  o << std::setiosflags(std::ios::fixed) << std::setprecision(2);
  o << " CellUniqueId " << std::setw(10) << h.GetCellUniqueId() << " Entry (x,y,z): (" << h.GetEntryX() << ","
    << h.GetEntryY() << "," << h.GetEntryZ() << ")"
    << " Entry E: " << std::setw(5) << h.GetEntryEnergy() << " Exit (x,y,z): (" << h.GetExitX() << ","
    << h.GetExitY() << "," << h.GetExitZ() << ")"
    << " Exit E: " << std::setw(5) << h.GetExitEnergy() << " Entry Time: " << std::setw(5) << h.GetEntryT()
    << " Exit Time: " << std::setw(5) << h.GetExitT() << " E deposited: " << std::setw(5) << h.GetEdep()
    << " E Birks Weight: " << std::setw(5) << h.GetEdepBirks() << " Plane,Cell: " << h.GetPlaneID() << ","
    << h.GetCellID() << " Track ID: " << std::setw(5) << h.GetTrackID();
  return o;
}

}  // namespace sim
