// Read-only lookups of the geometry model: planes, cells, identifiers, points and boxes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/SourcePos.h"
#include "TGeoBBox.h"
#include "TGeoManager.h"
#include "TGeoMatrix.h"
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

struct GeometryBase::CellLookup {
  // Every volume a cell may sit in is a box; a point this far (cm) inside the cell found last is
  // located in it by the navigator too, whatever the rounding of either transformation.
  static constexpr double kInside = 1e-6;
  // Sibling boxes may touch or overlap by rounding only (cm) for that shortcut to hold.
  static constexpr double kTouch = 1e-7;

  const TGeoManager* manager = nullptr;
  TGeoNavigator* navigator = nullptr;  // the model's own, made on the manager
  bool nested = false;                 // daughters inside their mothers, siblings apart

  // The path read last, level by level: its node, whether "Cell" is in its name or above it, and
  // where its name's numbers end in `numbers`. A path read next is parsed below the shared levels only.
  struct Level {
    const TGeoNode* node;
    bool cell;
    std::size_t end;
  };
  Level levels[TGeoNavigator::kMaxLevels];
  int depth = -1;
  std::vector<int> numbers;
  CellUniqueId id = 0;

  // The cell found last by NearbyCellId: its world-to-local transformation and box.
  CellUniqueId lastCell = 0;
  double rotation[9], translation[3], origin[3], half[3];

  void Reset(const TGeoManager* m)
  {
    manager = m;
    navigator = nullptr;
    nested = false;
    depth = -1;
    numbers.clear();
    id = lastCell = 0;
  }

  /// The identifier of the navigator's current path (0 when no cell is on it).
  CellUniqueId Read(const TGeoNavigator* nav)
  {
    const int d = nav->GetLevel();
    int same = 0;
    while (same <= std::min(d, depth) && levels[same].node == nav->GetMother(d - same)) ++same;
    if (same == d + 1 && d == depth) return id;
    numbers.resize(same > 0 ? levels[same - 1].end : 0);
    for (int level = same; level <= d; ++level) {
      Level& l = levels[level];
      l.node = nav->GetMother(d - level);
      const char* name = l.node->GetName();
      l.cell = (level > 0 && levels[level - 1].cell) || std::strstr(name, "Cell") != nullptr;
      GetNodeNumbers(name, numbers);
      l.end = numbers.size();
    }
    depth = d;
    id = levels[d].cell ? IdsToUniqueId(numbers) : 0;
    return id;
  }

  bool InLastCell(const double* p) const
  {
    if (lastCell == 0) return false;
    const double m[3] = {p[0] - translation[0], p[1] - translation[1], p[2] - translation[2]};
    for (int i = 0; i < 3; ++i) {
      const double local = rotation[i] * m[0] + rotation[3 + i] * m[1] + rotation[6 + i] * m[2];
      if (!(std::abs(local - origin[i]) < half[i] - kInside)) return false;
    }
    return true;
  }

  /// Keeps the navigator's current volume as the cell found last, when a point inside it is
  /// sure to be located there (a box without daughters in a nested geometry).
  void Remember(CellUniqueId cell)
  {
    lastCell = 0;
    const TGeoVolume* vol = navigator->GetCurrentVolume();
    if (!nested || vol->GetNdaughters() > 0) return;
    const TGeoHMatrix* mat = navigator->GetCurrentMatrix();
    std::memcpy(rotation, mat->GetRotationMatrix(), sizeof rotation);
    std::memcpy(translation, mat->GetTranslation(), sizeof translation);
    const TGeoBBox* box = vol->Box();
    std::memcpy(origin, box->GetOrigin(), sizeof origin);
    half[0] = box->GetDX();
    half[1] = box->GetDY();
    half[2] = box->GetDZ();
    lastCell = cell;
  }

  /// True when every daughter box lies inside its mother's and no two sibling boxes overlap
  /// (bounds in the mother's frame; both beyond kTouch): then the deepest box containing a point
  /// well inside it is the one the navigator finds.
  static bool Nested(const TGeoManager* m)
  {
    std::vector<const TGeoVolume*> work{m->GetTopNode()->GetVolume()};
    std::set<const TGeoVolume*> seen(work.begin(), work.end());
    std::vector<std::array<double, 6>> bounds;
    while (!work.empty()) {
      const TGeoVolume* vol = work.back();
      work.pop_back();
      const TGeoBBox* mother = vol->Box();
      const double mh[3] = {mother->GetDX(), mother->GetDY(), mother->GetDZ()};
      bounds.clear();
      for (int i = 0; i < vol->GetNdaughters(); ++i) {
        const TGeoNode* d = vol->GetNode(i);
        const TGeoBBox* box = d->GetVolume()->Box();
        const double h[3] = {box->GetDX(), box->GetDY(), box->GetDZ()};
        const std::array<double, 6> b = d->GetBoundsInMother();
        for (int k = 0; k < 3; ++k) {
          if (h[k] < 2 * kInside) return false;
          if (b[k] < mother->GetOrigin()[k] - mh[k] - kTouch || b[k + 3] > mother->GetOrigin()[k] + mh[k] + kTouch)
            return false;
        }
        bounds.push_back(b);
        if (seen.insert(d->GetVolume()).second) work.push_back(d->GetVolume());
      }
      std::sort(bounds.begin(), bounds.end());
      for (std::size_t a = 0; a < bounds.size(); ++a)
        for (std::size_t b = a + 1; b < bounds.size() && bounds[b][0] < bounds[a][3] - kTouch; ++b) {
          bool apart = false;
          for (int k = 1; k < 3 && !apart; ++k)
            apart = std::min(bounds[a][k + 3], bounds[b][k + 3]) - std::max(bounds[a][k], bounds[b][k]) <= kTouch;
          if (!apart) return false;
        }
    }
    return true;
  }
};

void GeometryBase::CellLookupDeleter::operator()(CellLookup* c) const { delete c; }

GeometryBase::CellLookup& GeometryBase::Lookup() const
{
  if (!fCellLookup) fCellLookup.reset(new CellLookup);
  if (fCellLookup->manager != gGeoManager) fCellLookup->Reset(gGeoManager);
  return *fCellLookup;
}

CellUniqueId GeometryBase::CurrentCellId() const
{
  // The path's names level by level, as PathToUniqueId reads the path "/name/name/..." (no name
  // holds a '/'), without making its text, and only below the levels it shares with the path
  // read last: this runs for every step of the transport.
  CellLookup& c = Lookup();
  const CellUniqueId id = c.Read(gGeoManager->GetCurrentNavigator());
  if (!c.levels[c.depth].cell) {
    LOG_DEBUG("Geometry") << "no Cell in the path to the current volume:" << gGeoManager->GetPath();
    return 0;
  }
  return id;
}

int GeometryBase::CurrentCell(int* planeid, int* cellid) const
{
  IdToCell(CurrentCellId(), planeid, cellid);
  return 1;
}

namespace {
// The cell at the point or, on a boundary, a little behind or ahead along the direction,
// widening the search; `at` gives the identifier at a point (0 or a non-cell below the floor).
template <class At>
CellUniqueId SearchCell(double x, double y, double z, double dxds, double dyds, double dzds, double step, At at)
{
  CellUniqueId id = at(x, y, z);
  if (id > kCellIdFloor) return id;
  const double a = std::max(step, 0.001);
  for (double e = 0.1; e < 1.0; e += 0.1) {
    const double d = e * a;
    id = at(x - dxds * d, y - dyds * d, z - dzds * d);
    if (id > kCellIdFloor) return id;
    id = at(x + dxds * d, y + dyds * d, z + dzds * d);
    if (id > kCellIdFloor) return id;
  }
  return 0;
}
}  // namespace

CellUniqueId GeometryBase::CellId(const double& x, const double& y, const double& z, double dxds, double dyds,
                                  double dzds, double step) const
{
  TGeoManager* geo = gGeoManager;
  return SearchCell(x, y, z, dxds, dyds, dzds, step, [&](double px, double py, double pz) {
    geo->InitTrack(px, py, pz, dxds, dyds, dzds);
    return CurrentCellId();
  });
}

CellUniqueId GeometryBase::NearbyCellId(const double& x, const double& y, const double& z, double dxds,
                                        double dyds, double dzds, double step) const
{
  CellLookup& c = Lookup();
  if (!c.navigator) {
    c.navigator = gGeoManager->AddNavigator();
    if (!c.navigator) return CellId(x, y, z, dxds, dyds, dzds, step);  // an open geometry
    c.nested = CellLookup::Nested(gGeoManager);
  }
  return SearchCell(x, y, z, dxds, dyds, dzds, step, [&](double px, double py, double pz) {
    const double p[3] = {px, py, pz};
    if (c.InLastCell(p)) return c.lastCell;
    c.navigator->InitTrack(px, py, pz, dxds, dyds, dzds);
    const CellUniqueId id = c.Read(c.navigator);
    if (id > kCellIdFloor) c.Remember(id);
    return id;
  });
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
