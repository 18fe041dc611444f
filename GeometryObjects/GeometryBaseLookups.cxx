// Read-only lookups of the geometry model: planes, cells, identifiers, points and boxes.
#include <cmath>
#include <cstring>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/SourcePos.h"
#include "TGeoManager.h"
#include "TGeoNavigator.h"
#include "TGeoMaterial.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace geo {

const double kPigtails[kCellsPerModule] = {
  34.5738, 38.4379, 42.302,  46.166,  50.0301, 53.8942, 57.7582, 61.6223, 64.7504, 68.6144, 72.4785,
  76.3426, 80.2067, 84.0707, 87.9348, 91.079,  95.3301, 99.1941, 103.058, 106.922, 110.786, 114.65,
  118.514, 122.379, 125.507, 129.371, 133.235, 137.099, 140.963, 144.827, 148.691, 150.751};

namespace {
// Identifiers of cells lie above this value; those of other volumes below it.
constexpr CellUniqueId kCellIdFloor = 100000000000000000ULL;

[[noreturn]] void BadConfig(onyxdaq::cnv::DetId det)
{
  throw cet::exception("BadGeoConfig") << "Bad geometry configuration: " << static_cast<int>(det) << "\n"
                                       << GEO_HERE;
}
}  // namespace

double GeometryBase::SurfaceY() const
{
  switch (fDetId) {
  case onyxdaq::cnv::kNEARDET: return 13000;
  case onyxdaq::cnv::kFARDET: return 994;
  case onyxdaq::cnv::kROZI:
  case onyxdaq::cnv::kTESTBEAM: return -196.6;
  default: BadConfig(fDetId);
  }
}

TVector3 GeometryBase::TarnBeamDirection() const
{
  switch (fDetId) {
  case onyxdaq::cnv::kFARDET: return TVector3(0, 0.05253580337292979, 0.9986190411583192);
  case onyxdaq::cnv::kNEARDET: return TVector3(-0.001193, -0.06105, 0.9981).Unit();
  case onyxdaq::cnv::kROZI: return TVector3(-0.0003845, 0.06517, 0.9967).Unit();
  default: BadConfig(fDetId);
  }
}

TVector3 GeometryBase::VellBeamDirection() const
{
  if (fDetId == onyxdaq::cnv::kROZI) return TVector3(-0.367, 0.012, 0.93).Unit();
  BadConfig(fDetId);
}

const PlaneGeo* GeometryBase::Plane(unsigned int i) const
{
  if (i >= fPlanes.size())
    throw cet::exception("BAD_PLANE_NUMBER") << "Plane index " << i << " out of range " << fPlanes.size() << "\n"
                                             << GEO_HERE;
  return fPlanes[i];
}

const std::set<unsigned int>& GeometryBase::GetPlanesByView(View_t v) const
{
  if (v == kX) return fXplanes;
  if (v == kY) return fYplanes;
  return fAllPlanes;
}

namespace {
// The nearest plane beyond p1 in direction d whose view equals (same) or differs from p1's.
unsigned int NextPlane(const std::vector<PlaneGeo*>& planes, unsigned int p1, int d, bool same)
{
  ONYX_ASSERT(p1<planes.size());
  const int s = d >= 1 ? +1 : -1;
  const unsigned int last = static_cast<unsigned int>(planes.size()) - 1;
  if ((s == -1 && p1 == 0) || (s == +1 && p1 == last)) return kPLANE_NOT_FOUND;
  const View_t v = planes[p1]->View();
  for (unsigned int p2 = p1 + s;; p2 += s) {
    if ((planes[p2]->View() == v) == same) return p2;
    if (p2 == last || p2 == 0) return kPLANE_NOT_FOUND;
  }
}
}  // namespace

unsigned int GeometryBase::NextPlaneInView(unsigned int p1, int d) const
{
  return NextPlane(fPlanes, p1, d, true);
}

unsigned int GeometryBase::NextPlaneOtherView(unsigned int p1, int d) const
{
  return NextPlane(fPlanes, p1, d, false);
}

unsigned int GeometryBase::FirstPlaneInMuonCatcher() const
{
  if (fPlanesInMuonCatcher.empty()) {
    mf::LogWarning("GeometryBase") << "Requesting muon catcher info for a dector without one";
    return kPLANE_NOT_FOUND;
  }
  for (unsigned int i = 0; i < fPlanes.size(); ++i)
    if (fPlanes[i] == fPlanesInMuonCatcher.front()) return i;
  return kPLANE_NOT_FOUND;
}

namespace {
const CellGeo* CheckedCell(const GeometryBase& g, unsigned int ip, unsigned int ic)
{
  if (ip >= g.NPlanes())
    throw cet::exception("BAD_PLANE_NUMBER") << " iplane " << ip << " [0," << g.NPlanes() << ")\n" << GEO_HERE;
  const PlaneGeo* p = g.Plane(ip);
  if (ic >= p->Ncells())
    throw cet::exception("BAD_CELL_NUMBER") << " iplane " << ic << " [0," << p->Ncells() << ")\n" << GEO_HERE;
  return p->Cell(static_cast<int>(ic));
}
}  // namespace

double GeometryBase::CellTpos(unsigned int ip, unsigned int ic, double w) const
{
  const CellGeo* c = CheckedCell(*this, ip, ic);
  double xyz[3];
  c->GetCenter(xyz, w);
  return fPlanes[ip]->View() == kX ? xyz[0] : xyz[1];
}

void GeometryBase::CellInfo(unsigned int ip, unsigned int ic, View_t* view, double* pos, double* dpos) const
{
  const CellGeo* c = CheckedCell(*this, ip, ic);
  const View_t v = fPlanes[ip]->View();
  if (view) *view = v;
  if (pos) c->GetCenter(pos);
  if (dpos) {
    dpos[0] = v == kX ? c->HalfW() : c->HalfL();
    dpos[1] = v == kX ? c->HalfL() : c->HalfW();
    dpos[2] = c->HalfD();
  }
}

const UIDMap::const_iterator GeometryBase::getPlaneCellMap(const CellUniqueId& id) const
{
  const auto it = fIdMap.find(id);
  if (it == fIdMap.end())
    throw cet::exception("BAD_CELL_UNIQUE_ID") << "CellUniqueId " << id << "\n" << GEO_HERE;
  return it;
}

const OfflineChan& GeometryBase::ChanOf(const CellUniqueId& id) const
{
  const auto it = fIdIndex.find(id);
  if (it == fIdIndex.end()) return getPlaneCellMap(id)->second;  // throws for an unknown identifier
  return it->second;
}

const CellGeo* GeometryBase::IdToCell(const CellUniqueId& id, int* iplane, int* icell) const
{
  const OfflineChan& c = ChanOf(id);
  *iplane = c.Plane();
  *icell = c.Cell();
  return fPlanes[c.Plane()]->Cell(c.Cell());
}

const PlaneGeo* GeometryBase::IdToPlane(const CellUniqueId& id, int* iplane) const
{
  *iplane = ChanOf(id).Plane();
  return fPlanes[*iplane];
}

int GeometryBase::getPlaneID(const CellUniqueId& id) const { return ChanOf(id).Plane(); }

int GeometryBase::getCellID(const CellUniqueId& id) const { return ChanOf(id).Cell(); }

bool GeometryBase::getPlaneAndCellID(const CellUniqueId& id, int& plane, int& cell) const
{
  const OfflineChan& c = ChanOf(id);
  plane = c.Plane();
  cell = c.Cell();
  return true;
}

CellUniqueId GeometryBase::CurrentCellId() const
{
  // The path's names level by level, as PathToUniqueId reads the path "/name/name/..." (no name
  // holds a '/'), without making its text: this runs for every step of the transport.
  const TGeoNavigator* nav = gGeoManager->GetCurrentNavigator();
  const int depth = nav->GetLevel();
  std::vector<int>& numbers = detail::UniqueIdWorkList();
  numbers.clear();
  bool cell = false;
  for (int level = 0; level <= depth; ++level) {
    const char* name = nav->GetMother(depth - level)->GetName();
    cell = cell || std::strstr(name, "Cell") != nullptr;
    GetNodeNumbers(name, numbers);
  }
  if (!cell) {
    LOG_DEBUG("Geometry") << "no Cell in the path to the current volume:" << gGeoManager->GetPath();
    return 0;
  }
  return IdsToUniqueId(numbers);
}

int GeometryBase::CurrentCell(int* planeid, int* cellid) const
{
  IdToCell(CurrentCellId(), planeid, cellid);
  return 1;
}

CellUniqueId GeometryBase::CellId(const double& x, const double& y, const double& z, double dxds, double dyds,
                                  double dzds, double step) const
{
  TGeoManager* geo = gGeoManager;
  geo->InitTrack(x, y, z, dxds, dyds, dzds);
  CellUniqueId id = CurrentCellId();
  if (id > kCellIdFloor) return id;

  // On a boundary: look a little behind and ahead along the direction, widening the search.
  const double a = std::max(step, 0.001);
  for (double e = 0.1; e < 1.0; e += 0.1) {
    const double d = e * a;
    geo->InitTrack(x - dxds * d, y - dyds * d, z - dzds * d, dxds, dyds, dzds);
    id = CurrentCellId();
    if (id > kCellIdFloor) return id;
    geo->InitTrack(x + dxds * d, y + dyds * d, z + dzds * d, dxds, dyds, dzds);
    id = CurrentCellId();
    if (id > kCellIdFloor) return id;
  }
  return 0;
}

const TGeoMaterial* GeometryBase::Material(double x, double y, double z) const
{
  gGeoManager->FindNode(x, y, z);
  const TGeoVolume* vol = gGeoManager->GetCurrentVolume();
  return vol != nullptr ? vol->GetMaterial() : nullptr;
}

void GeometryBase::DetectorBigBox(double* xlo, double* xhi, double* ylo, double* yhi, double* zlo, double* zhi) const
{
  *xlo = fDetectorBigBoxXLo;
  *xhi = fDetectorBigBoxXHi;
  *ylo = fDetectorBigBoxYLo;
  *yhi = fDetectorBigBoxYHi;
  *zlo = fDetectorBigBoxZLo;
  *zhi = fDetectorBigBoxZHi;
}

bool GeometryBase::IntersectsDetector(double* xyz, double* dxyz) const
{
  return IntersectsBox(xyz, dxyz, -DetHalfWidth(), DetHalfWidth(), -DetHalfHeight(), DetHalfHeight(), 0,
                       DetLength());
}

bool GeometryBase::IntersectsBigBox(double* xyz, double* dxyz) const
{
  return IntersectsBox(xyz, dxyz, fDetectorBigBoxXLo, fDetectorBigBoxXHi, fDetectorBigBoxYLo, fDetectorBigBoxYHi,
                       fDetectorBigBoxZLo, fDetectorBigBoxZHi);
}

bool GeometryBase::isInsideDetectorBigBox(double x, double y, double z) const
{
  return fDetectorBigBoxXLo < x && x < fDetectorBigBoxXHi && fDetectorBigBoxYLo < y && y < fDetectorBigBoxYHi &&
         fDetectorBigBoxZLo < z && z < fDetectorBigBoxZHi;
}

bool GeometryBase::isInsideFiducialVolume(double x_cm, double y_cm, double z_cm) const
{
  return fFiducialVolumeXLo < x_cm && x_cm < fFiducialVolumeXHi && fFiducialVolumeYLo < y_cm &&
         y_cm < fFiducialVolumeYHi && fFiducialVolumeZLo < z_cm && z_cm < fFiducialVolumeZHi;
}

bool GeometryBase::isInsideFiducialVolume(const double* xyz) const
{
  return isInsideFiducialVolume(xyz[0] / 10, xyz[1] / 10, xyz[2] / 10);
}

void GeometryBase::FiducialBox(TVector3& r0, TVector3& r1) const
{
  r0.SetXYZ(fFiducialVolumeXLo, fFiducialVolumeYLo, fFiducialVolumeZLo);
  r1.SetXYZ(fFiducialVolumeXHi, fFiducialVolumeYHi, fFiducialVolumeZHi);
}

double GeometryBase::GetPigtail(const CellUniqueId& id) const
{
  int plane, cell;
  IdToCell(id, &plane, &cell);
  unsigned int k = static_cast<unsigned int>(cell) % kCellsPerModule;
  if (fPlanes[plane]->View() == kY) k = kCellsPerModule - 1 - k;
  return kPigtails[k];
}

double GeometryBase::DistToElectronics(double localz, const CellGeo& cell) const
{
  return cell.HalfL() - localz + GetPigtail(cell.Id());
}

}  // namespace geo
