// Lines through the geometry: cells crossed (by navigation or from plane slabs), distances to the
// walls, closest approaches, masses and materials along segments.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>

#include "CLHEP/Random/RandFlat.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/GeometryBase.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "TStopwatch.h"
#include "TVirtualGeoPainter.h"
#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"

namespace geo {

namespace {

// A walk of more boundaries than this is stuck: the far detector has about 2000 volumes on any line.
constexpr long kMaxNavigationSteps = 10000000;

double Dist(const double* a, const double* b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Holds pointers, not copies, so the two arrays must outlive any Segment, and any Walk, built on
// them. The callers here keep theirs as locals or parameters for the whole walk.
struct Segment {
  const double* p1;
  const double* p2;
};

std::ostream& operator<<(std::ostream& os, const Segment& s)
{
  return os << "(" << s.p1[0] << ", " << s.p1[1] << ", " << s.p1[2] << ") to (" << s.p2[0] << ", " << s.p2[1] << ", "
            << s.p2[2] << ")";
}

// Straight walk of the global navigator from p1 towards p2 with the guards that keep it finite:
// it refuses a start outside the world and stops with a "Geo" exception when a step leaves the
// world before p2, makes no progress, or the number of steps is absurd.
class Walk {
public:
  // Positions the shared gGeoManager navigator at p1, facing p2. For coincident points the
  // division by fLength is skipped and fDir keeps its default, so InitTrack still gets a unit
  // vector. Anything else that repositions that navigator, such as CellId or Material, must not
  // run between the steps of a walk.
  Walk(const char* who, const double* p1, const double* p2) : fWho(who), fSeg{p1, p2}
  {
    fLength = Dist(p1, p2);
    if (fLength > 0)
      for (int i = 0; i < 3; ++i) fDir[i] = (p2[i] - p1[i]) / fLength;
    gGeoManager->InitTrack(p1, fDir);
    if (gGeoManager->IsOutside())
      throw cet::exception("Geo") << fWho << ": the segment " << fSeg << " starts outside the world volume";
  }
  double Length() const { return fLength; }
  /// Distance of the navigator's current point from p1.
  double Travelled() const { return Dist(gGeoManager->GetCurrentPoint(), fSeg.p1); }
  /// Finds the next boundary (unlimited), steps across it and checks the guards; returns the
  /// step length.
  double StepAcross()
  {
    // Progress is measured from the navigator's point before and after the step rather than from
    // the step length, because the callers' loops end on that same distance.
    const double before = Travelled();
    gGeoManager->FindNextBoundary();
    const double step = gGeoManager->GetStep();
    gGeoManager->Step(kTRUE, kTRUE);
    const double after = Travelled();
    if (++fSteps > kMaxNavigationSteps)
      throw cet::exception("Geo") << fWho << ": more than " << kMaxNavigationSteps << " steps along " << fSeg;
    // Written as a negation so that a NaN distance also throws. Without this check a stalled
    // navigator would keep a caller's loop running until the step limit.
    if (!(after > before))
      throw cet::exception("Geo") << fWho << ": the navigator makes no progress at distance " << before
                                  << " along " << fSeg;
    // Leaving the world at or beyond p2 is accepted: for a segment of length 10, being outside at
    // 12 is a normal end, while being outside at 7 throws.
    if (gGeoManager->IsOutside() && after < fLength)
      throw cet::exception("Geo") << fWho << ": the segment " << fSeg << " leaves the world volume at distance "
                                  << after;
    return step;
  }

private:
  const char* fWho;
  Segment fSeg;
  double fLength;
  double fDir[3] = {0, 0, 1};  // a segment of zero length looks along +z
  long fSteps = 0;
};

bool InScintillator()
{
  const TGeoVolume* vol = gGeoManager->GetCurrentVolume();
  const TGeoMaterial* mat = vol != nullptr ? vol->GetMaterial() : nullptr;
  // The comparison covers the 12 letters of the word, so material names that carry a suffix after
  // it match too.
  return mat != nullptr && std::strncmp(mat->GetName(), "Scintillator", 12) == 0;
}

// Gives null when the navigator has no current node or volume; MassBetweenPoints counts such a
// stretch as zero density.
const TGeoMaterial* CurrentMaterial()
{
  const TGeoNode* node = gGeoManager->GetCurrentNode();
  const TGeoVolume* vol = node != nullptr ? node->GetVolume() : nullptr;
  return vol != nullptr ? vol->GetMaterial() : nullptr;
}

}  // namespace

// Works in two passes: the walk collects the points where scintillator volumes are entered, then
// each point is turned into a plane and cell. Channels are appended in the order they are met from
// point 1 to point 2; the output vectors are not cleared first, and a cell entered twice is listed
// twice.
void GeometryBase::CountCellsOnLine(double x1, double y1, double z1, double x2, double y2, double z2,
                                    std::vector<OfflineChan>& xhitsonline,
                                    std::vector<OfflineChan>& yhitsonline) const
{
  const double r1[3] = {x1, y1, z1}, r2[3] = {x2, y2, z2};
  Walk walk("CountCellsOnLine", r1, r2);
  gGeoManager->FindNextBoundary(1e-6);

  std::vector<TVector3> entries;
  // The test comes before each step, so a start inside scintillator counts as an entry and a
  // zero-length segment still examines its one point. A volume entered beyond point 2 is not
  // recorded, since the loop ends first.
  for (double dtemp = 0; walk.Length() >= dtemp;) {
    if (InScintillator()) {
      const double* p = gGeoManager->GetCurrentPoint();
      entries.emplace_back(p[0], p[1], p[2]);
    }
    walk.StepAcross();
    dtemp = walk.Travelled();
  }
  // The lookup waits until the walk is over because CellId calls InitTrack on the same global
  // navigator and would move the walk away from its line.
  for (const TVector3& e : entries) {
    int plane, cell;
    // An entry point lies on a boundary, so CellId may have to search around it: along z here, up
    // to about 0.01 cm behind and ahead. If it finds no cell it returns 0, and IdToCell throws for
    // an identifier it does not know.
    IdToCell(CellId(e.X(), e.Y(), e.Z(), 0, 0, 1, 0.01), &plane, &cell);
    const OfflineChan chan(plane, cell);
    if (fPlanes[plane]->View() == kX)
      xhitsonline.push_back(chan);
    else if (fPlanes[plane]->View() == kY)
      yhitsonline.push_back(chan);
  }
}

void GeometryBase::CountCellsOnLine(TVector3 r1, TVector3 r2, std::vector<OfflineChan>& xhitsonline,
                                    std::vector<OfflineChan>& yhitsonline) const
{
  CountCellsOnLine(r1.X(), r1.Y(), r1.Z(), r2.X(), r2.Y(), r2.Z(), xhitsonline, yhitsonline);
}

// Same two passes as the channel version, but each record also carries the points where the line
// enters and leaves the scintillator volume.
void GeometryBase::CountCellsOnLine(double x1, double y1, double z1, double x2, double y2, double z2,
                                    std::vector<CellOnLine>& xhitsonline,
                                    std::vector<CellOnLine>& yhitsonline) const
{
  const double r1[3] = {x1, y1, z1}, r2[3] = {x2, y2, z2};
  Walk walk("CountCellsOnLine", r1, r2);

  std::vector<TVector3> entries, exits;
  // Set by an entry and cleared by the step that follows it, so entries and exits grow in pairs
  // and exits[i] belongs to entries[i].
  bool exitPending = false;
  for (double dtemp = 0; walk.Length() >= dtemp;) {
    if (InScintillator()) {
      const double* p = gGeoManager->GetCurrentPoint();
      entries.emplace_back(p[0], p[1], p[2]);
      exitPending = true;
    }
    walk.StepAcross();
    dtemp = walk.Travelled();
    if (exitPending) {
      const double* p = gGeoManager->GetCurrentPoint();
      // A last volume that reaches past point 2 is cut there: on a segment of length 10,
      // scintillator entered at 9 with its far boundary at 12 gets point 2 as its exit.
      exits.push_back(dtemp <= walk.Length() ? TVector3(p[0], p[1], p[2]) : TVector3(x2, y2, z2));
      exitPending = false;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TVector3& e = entries[i];
    int plane, cell;
    IdToCell(CellId(e.X(), e.Y(), e.Z(), 0, 0, 1, 0.01), &plane, &cell);
    const CellOnLine rec{OfflineChan(plane, cell), e, exits[i]};
    if (fPlanes[plane]->View() == kX)
      xhitsonline.push_back(rec);
    else if (fPlanes[plane]->View() == kY)
      yhitsonline.push_back(rec);
  }
}

void GeometryBase::CountCellsOnLine(TVector3 r1, TVector3 r2, std::vector<CellOnLine>& Xhitsonline,
                                    std::vector<CellOnLine>& Yhitsonline) const
{
  CountCellsOnLine(r1.X(), r1.Y(), r1.Z(), r2.X(), r2.Y(), r2.Z(), Xhitsonline, Yhitsonline);
}

// Finds the crossed cells by arithmetic on plane and cell positions, without the navigator. Hits
// come out by ascending plane and, within a plane, ascending cell, whichever way the line was
// given.
void GeometryBase::CountCellsOnLineFast(TVector3 r1, TVector3 r2, std::vector<OfflineChan>& xhitsonline,
                                        std::vector<OfflineChan>& yhitsonline) const
{
  ClampRayToDetectorVolume(&r1, &r2, this);  // counting goes on with the points as clamped
  // The slab search and the early exit from the plane loop both need z1 <= z2. The points are
  // by-value copies, so the caller's stay unchanged.
  if (r2.Z() < r1.Z()) std::swap(r1, r2);
  const double z1 = r1.Z(), z2 = r2.Z();

  // Planes are sorted by z and their slabs do not overlap: bisect for the first slab reaching z1.
  auto slab = [this](unsigned int p, double& zc, double& dz) {
    // Cell 0 stands for the whole plane: its centre and half depth give the slab's z range, so
    // each plane must have at least one cell and its cells must share one z.
    const CellGeo* c0 = fPlanes[p]->Cell(0);
    double xyz[3];
    c0->GetCenter(xyz);
    zc = xyz[2];
    dz = c0->HalfD();
  };
  // Planes before first end short of z1, and planes from past on reach it. The loop closes the
  // gap; first equals the number of planes when the line starts behind the last slab, and nothing
  // is then added.
  unsigned int first = 0, past = static_cast<unsigned int>(fPlanes.size());
  while (first < past) {
    const unsigned int mid = (first + past) / 2;
    double zc, dz;
    slab(mid, zc, dz);
    if (z1 > zc + dz)
      first = mid + 1;
    else
      past = mid;
  }
  // The previous plane of the same view's first cell, where the next plane's search starts.
  int hint[2] = {-1, -1};
  for (unsigned int p = first; p < fPlanes.size(); ++p) {
    const PlaneGeo* plane = fPlanes[p];
    double zc, dz;
    slab(p, zc, dz);
    if (z1 > zc + dz) continue;
    // Slabs ascend in z, so once one starts beyond z2 the later ones do too.
    if (zc - dz > z2) break;

    const int axis = plane->View() == kX ? 0 : 1;
    const double u1 = r1[axis], u2 = r2[axis];
    // The test avoids a division by zero for a line at constant z.
    const double dvdz = z2 - z1 != 0 ? (u2 - u1) / (z2 - z1) : 0;
    // Clips the line to the part inside this slab. For a slab from 7 to 13, a line from z = 8 to
    // 100 with u1 = 0 and slope 0.5 gives zin = 8 and zout = 13, so the cells between 0 and 2.5
    // are wanted.
    const double zin = std::max(zc - dz, z1), zout = std::min(zc + dz, z2);
    double vlo = u1 + (zin - z1) * dvdz, vhi = u1 + (zout - z1) * dvdz;
    if (vlo > vhi) std::swap(vlo, vhi);

    // Cells of a plane are sorted and do not overlap, so their upper edges ascend: find the first
    // cell reaching vlo by bisection, then walk while cells start below vhi. The line moves little
    // from one plane of a view to the next: the bisection's range is first narrowed by steps of
    // growing size from where the previous plane's search ended.
    auto view = [&](int i, double& vc, double& hw) {
      const CellGeo* c = plane->Cell(i);
      double ctr[3];
      c->GetCenter(ctr);
      vc = ctr[axis];
      hw = c->HalfW();
    };
    auto below = [&](int i) {  // cell i ends before vlo
      double vc, hw;
      view(i, vc, hw);
      return vlo > vc + hw;
    };
    const int ncells = static_cast<int>(plane->Ncells());
    // Throughout the search, cells before lo end below vlo and cells from hi on reach it. Each
    // probe must keep this true, or the bisection would settle on the wrong cell.
    int lo = 0, hi = ncells;
    const int h = hint[axis];
    if (h >= 0 && h < ncells) {
      // The answer lies above the hint. With h = 10 the probes are 11, 12, 14, 18; if 14 is still
      // below and 18 is not, lo = 15 and hi = 18 remain for the bisection.
      if (below(h)) {
        lo = h + 1;
        for (int step = 1; lo < hi; step *= 2) {
          const int probe = h + step;
          if (probe >= hi) break;
          if (!below(probe)) {
            hi = probe;
            break;
          }
          lo = probe + 1;
        }
      }
      else {
        // The answer is the hint itself or a lower cell. With h = 10 the probes are 9, 8, 6, 2; if
        // 8 reaches vlo and 6 does not, lo = 7 and hi = 8 remain.
        hi = h;
        for (int step = 1; lo < hi; step *= 2) {
          const int probe = h - step;
          if (probe < lo) break;
          if (below(probe)) {
            lo = probe + 1;
            break;
          }
          hi = probe;
        }
      }
    }
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      double vc, hw;
      view(mid, vc, hw);
      if (vlo > vc + hw)
        lo = mid + 1;
      else
        hi = mid;
    }
    // May equal the number of cells when the line passes above the last one; the range check on h
    // then makes the next plane of this view search its full range.
    hint[axis] = lo;
    std::vector<OfflineChan>& out = plane->View() == kX ? xhitsonline : yhitsonline;
    for (int i = lo; i < static_cast<int>(plane->Ncells()); ++i) {
      double vc, hw;
      view(i, vc, hw);
      // A cell whose lower edge just equals vhi is still counted.
      if (vc - hw > vhi) break;
      out.emplace_back(p, i);
    }
  }
}

void GeometryBase::CountCellsOnLineFast(double x1, double y1, double z1, double x2, double y2, double z2,
                                        std::vector<OfflineChan>& xhitsonline,
                                        std::vector<OfflineChan>& yhitsonline) const
{
  CountCellsOnLineFast(TVector3(x1, y1, z1), TVector3(x2, y2, z2), xhitsonline, yhitsonline);
}

// Two-dimensional form: the coordinate that the view does not measure is held at 0, and hits in
// planes of the other view go to a throwaway vector.
void GeometryBase::CountCellsOnLineFast(View_t view, double v1, double z1, double v2, double z2,
                                        std::vector<OfflineChan>& hitsonline) const
{
  ONYX_ASSERT(view == geo::kX || view == geo::kY);
  std::vector<OfflineChan> discard;
  if (view == kX)
    CountCellsOnLineFast(TVector3(v1, 0, z1), TVector3(v2, 0, z2), hitsonline, discard);
  else
    CountCellsOnLineFast(TVector3(0, v1, z1), TVector3(0, v2, z2), discard, hitsonline);
}

// Straight-line distance from x0 to the point where ProjectToBoxEdge meets the detector box, which
// is centred on x and y but runs from 0 to its length in z. exitp may be null.
double GeometryBase::DEdge(const double* x0, const double* dx, double* exitp) const
{
  double wall[3];
  ProjectToBoxEdge(x0, dx, -fDetHalfWidth, fDetHalfWidth, -fDetHalfHeight, fDetHalfHeight, 0, fDetLength, wall);
  if (exitp)
    for (int i = 0; i < 3; ++i) exitp[i] = wall[i];
  return Dist(x0, wall);
}

// Treats the cell as a line segment between its two ends and the track as the line through vtx and
// vtx + dir, and leaves the geometry to the free function.
double GeometryBase::ClosestApproach(unsigned int ip, unsigned int ic, const TVector3& vtx, const TVector3& dir,
                                     double dx, double dy, double* w, double* s, TVector3* point_in_cell,
                                     TVector3* point_on_track) const
{
  const PlaneGeo* plane = Plane(ip);
  const CellGeo* cell = plane->Cell(static_cast<int>(ic));
  if (cell == nullptr)
    throw cet::exception("BAD_CELL_NUMBER") << " iplane " << ic << " [0," << plane->Ncells() << ")\n";
  const double h = cell->HalfL();
  TVector3 p0, p1;
  cell->GetCenter(p0, h);
  cell->GetCenter(p1, -h);
  // dx moves the cell along the coordinate its view measures and dy moves it along z in either
  // view, so dy is not a shift in y.
  const TVector3 shift = plane->View() == kX ? TVector3(dx, 0, dy) : TVector3(0, dx, dy);
  p0 += shift;
  p1 += shift;
  // The geo:: qualifier is needed: inside the class the plain name finds the member functions and
  // hides the free one.
  return geo::ClosestApproach(p0, p1, vtx, vtx + dir, w, s, point_in_cell, point_on_track);
}

// Adds the weights, in kg, of the direct daughters whose names begin with vSuperBlock. Other
// daughters and deeper levels are not searched for that name, and the result is 0 if none match.
double GeometryBase::TotalMass(const char* volume) const
{
  TGeoVolume* vol = gGeoManager->FindVolumeFast(volume);
  if (vol == nullptr)
    throw cet::exception("BAD_GEO_CONFIG") << "TotalMass: the geometry has no volume " << volume << "\n";
  // The verbosity is global to TGeoManager, so it is silenced for the weighing and put back
  // afterwards.
  const int level = TGeoManager::GetVerboseLevel();
  TGeoManager::SetVerboseLevel(0);
  double mass = 0;
  for (int i = 0; i < vol->GetNdaughters(); ++i) {
    const TGeoNode* node = vol->GetNode(i);
    if (std::strncmp(node->GetName(), "vSuperBlock", 11) != 0) continue;
    // The node's name is the volume's followed by "_" and the placement number.
    std::string name = node->GetName();
    // For example, vSuperBlock3_7 becomes vSuperBlock3. If no volume has the shortened name, the
    // node's own volume is weighed.
    name = name.substr(0, name.find('_'));
    TGeoVolume* sb = gGeoManager->FindVolumeFast(name.c_str());
    if (sb == nullptr) sb = node->GetVolume();
    mass += sb->Weight(0.01, "va");
  }
  TGeoManager::SetVerboseLevel(level);
  return mass;
}

// Monte Carlo estimate: points are thrown uniformly in the detector box and each stands for an
// equal share of its volume, credited to the material found there. More points give a finer
// estimate and take longer.
bool GeometryBase::calculateMassesLong(unsigned int number_of_points, CLHEP::HepRandomEngine& engine) const
{
  constexpr double kGPerCm3 = 6.241509647120417e18;  // CLHEP g/cm3
  constexpr double kKg = 6.241509647120416e24;       // CLHEP kg
  TStopwatch watch;
  watch.Start();
  const double hw = DetHalfWidth(), hh = DetHalfHeight(), len = DetLength();
  // The half sizes and length are in cm; the factors of 10 make this a volume in mm3, matching the
  // CLHEP units of the densities.
  const double cell_volume = (2 * hw * 10) * (2 * hh * 10) * (len * 10) / number_of_points;
  std::map<std::string, double> density, volume, volume_fiducial, mass, mass_fiducial;
  CLHEP::RandFlat flat(engine);
  TVirtualGeoPainter* painter = gGeoManager->GetGeomPainter();
  for (unsigned int i = 0; i < number_of_points; ++i) {
    painter->OpProgress("Calculating masses", i, number_of_points - 1, &watch);
    const double x = flat.fire(-hw, hw) * 10;
    const double y = flat.fire(-hh, hh) * 10;
    const double z = flat.fire(0, len) * 10;
    // Material takes cm, hence the division, while the array form of isInsideFiducialVolume used
    // below takes mm and divides by 10 itself.
    const TGeoMaterial* mat = Material(x / 10, y / 10, z / 10);
    const std::string name = mat != nullptr ? mat->GetName() : "";
    // Totals are keyed by name, so materials sharing a name are added together using the density
    // of the first one met. Points without a material fall under the empty name with density 0.
    if (density.find(name) == density.end()) {
      density[name] = (mat != nullptr ? mat->GetDensity() : 0) * kGPerCm3;
      volume[name] = volume_fiducial[name] = mass[name] = mass_fiducial[name] = 0;
    }
    volume[name] += cell_volume;
    mass[name] += density[name] * cell_volume;
    const double xyz[3] = {x, y, z};
    if (isInsideFiducialVolume(xyz)) {
      volume_fiducial[name] += cell_volume;
      mass_fiducial[name] += density[name] * cell_volume;
    }
  }
  std::cout << "Calculated masses, volumes etc.:\n";
  for (const auto& [name, rho] : density) {
    // Converts back for printing: 1 g/cm3 is stored as 6.24e18, and dividing by kKg and
    // multiplying by 1e9 gives 1000 kg/m3. Volumes in mm3 are divided by 1e9 to give m3.
    std::cout << std::setw(9) << "\t\tMaterial=" << std::setw(20) << name << std::setw(10) << " density="
              << std::setw(10) << rho / kKg * 1e9 << std::setw(6) << "kg/m3" << std::setw(9) << " volume="
              << std::setw(10) << volume[name] / 1e9 << std::setw(2) << "m3" << std::setw(7) << " mass="
              << std::setw(10) << mass[name] / kKg << std::setw(2) << "kg" << std::setw(17) << " volume_fiducial="
              << std::setw(10) << volume_fiducial[name] / 1e9 << std::setw(1) << "m3" << std::setw(15)
              << " mass_fiducial=" << std::setw(10) << mass_fiducial[name] / kKg << std::setw(3) << "kg\n";
  }
  std::cout.flush();
  return true;
}

// Appends one length and one material per volume crossed, in order from p1 to p2, so ds[i] goes
// with m[i]. Neighbouring stretches of the same material are not merged, and m may hold null
// pointers.
void GeometryBase::MaterialsBetweenPoints(const double* p1, const double* p2, std::vector<double>& ds,
                                          std::vector<const TGeoMaterial*>& m) const
{
  // The walk ends when the next boundary lies beyond p2, not when p2 is found in the current
  // volume: two points in one mother volume can have daughters between them.
  Walk walk("MaterialsBetweenPoints", p1, p2);
  gGeoManager->FindNextBoundary(1e-6);
  const TGeoMaterial* mat = CurrentMaterial();
  for (;;) {
    const double remaining = walk.Length() - walk.Travelled();
    gGeoManager->FindNextBoundary();
    // Looks at the next boundary before moving, so the walk never steps past p2. With length 10
    // and a first boundary at 4, the first step records 4; if the next boundary is 8 further on,
    // the loop ends with about 6 remaining.
    if (gGeoManager->GetStep() >= remaining) break;
    ds.push_back(walk.StepAcross());
    // mat still holds the material from before the step, the one just crossed; it is refreshed
    // afterwards for the volume entered.
    m.push_back(mat);
    mat = CurrentMaterial();
  }
  // The stretch up to p2 has no boundary of its own and is added here. Coincident points therefore
  // still give one entry, of length 0.
  ds.push_back(Dist(gGeoManager->GetCurrentPoint(), p2));
  m.push_back(mat);
}

void GeometryBase::MaterialsBetweenPoints(TVector3 v1, TVector3 v2, std::vector<double>& ds,
                                          std::vector<const TGeoMaterial*>& m) const
{
  const double p1[3] = {v1.X(), v1.Y(), v1.Z()}, p2[3] = {v2.X(), v2.Y(), v2.Z()};
  MaterialsBetweenPoints(p1, p2, ds, m);
}

// Despite its name the result is a column density: density times path length, summed in g/cm2. For
// example, 4 cm at 1 g/cm3 followed by 6 cm at 0.5 g/cm3 gives 7.
double GeometryBase::MassBetweenPoints(double* p1, double* p2) const
{
  std::vector<double> ds;
  std::vector<const TGeoMaterial*> m;
  MaterialsBetweenPoints(p1, p2, ds, m);
  double column = 0;
  for (std::size_t i = 0; i < ds.size(); ++i) column += (m[i] != nullptr ? m[i]->GetDensity() : 0) * ds[i];
  return column;
}

}  // namespace geo
