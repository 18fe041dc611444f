// The detector geometry model: imports a GDML description into the ROOT geometry manager, finds
// planes and cells, orders and measures them, maps cell identifiers to (plane, cell), sets the
// fiducial volume and big box from per-detector configuration, and answers geometric questions.
// Lengths are cm in detector coordinates (x across, y up, z along the detector from its front).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "GeometryObjects/CoordinateTransformation.h"
#include "GeometryObjects/PlaneGeo.h"
#include "OnyxDAQConventions/CellUniqueId.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/GeoView.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "TVector3.h"
#include "fhiclcpp/ParameterSet.h"

class TGeoManager;
class TGeoMaterial;
class TGeoNode;

namespace CLHEP {
class HepRandomEngine;
}

namespace geo {

class CellGeo;

enum _return_codes { kPLANE_NOT_FOUND = 999000 };

/// Cells per front-end module; the pigtail fibre length depends on the cell's place in it.
const unsigned int kCellsPerModule = 32;
/// Pigtail fibre lengths (cm) by position within the module.
extern const double kPigtails[kCellsPerModule];

typedef std::map<CellUniqueId, OfflineChan> UIDMap;

class GeometryBase {
public:
  /// Keys: "GDML" (string, required; may be empty unless "ForceUseFCLOnly"), "ForceUseFCLOnly"
  /// (bool, false), "StoreTempGeo" (directory of temporary GDML files, required), and the
  /// per-detector tables "rozi", "nd", "fd" (required). Loads the configured file when named.
  explicit GeometryBase(const fhicl::ParameterSet& pset);
  virtual ~GeometryBase();
  GeometryBase(const GeometryBase&) = delete;
  GeometryBase& operator=(const GeometryBase&) = delete;

  // ---- the loaded file ----
  onyxdaq::cnv::DetId DetId() const { return fDetId; }
  std::string GDMLFile() const { return fGDMLFile; }
  std::string ROOTFile() const { return fROOTFile; }
  /// Text of the loaded file, read line by line, each line followed by "\n" (a file that ends
  /// with a line end gives one extra "\n"; every stored text is made this way).
  std::string ExtractGDML() const;
  /// Text of `file` (looked up as Geometry/gdml/<name> on the search path unless `fullpath`);
  /// empty when it cannot be opened.
  std::string ExtractGDML(std::string file, bool fullpath) const;
  /// The loaded file's name without directory and ".gdml". Requires a ".gdml" file.
  std::string FileBaseName() const;
  TGeoManager* ROOTGeoManager() const;

  // ---- sizes and boxes ----
  unsigned int NPlanes() const { return static_cast<unsigned int>(fPlanes.size()); }
  /// Detector sizes (cm); require a known detector.
  double DetHalfWidth() const;
  double DetHalfHeight() const;
  double DetLength() const;
  /// Bounds of the volume "vWorld"; null pointers are skipped. Throws "BAD_GEO_CONFIG" without it.
  void WorldBox(double* xlo, double* xhi, double* ylo, double* yhi, double* zlo, double* zhi) const;
  /// Bounds of the volume "vDetEnclosure"; as WorldBox.
  void DetectorEnclosureBox(double* xlo, double* xhi, double* ylo, double* yhi, double* zlo, double* zhi) const;
  bool isDetectorBigBoxUsed() const { return fIsDetectorBigBoxUsed; }
  /// The big box bounds (no pointer may be null).
  void DetectorBigBox(double* xlo, double* xhi, double* ylo, double* yhi, double* zlo, double* zhi) const;
  bool IntersectsDetector(double* xyz, double* dxyz) const;
  bool IntersectsBigBox(double* xyz, double* dxyz) const;
  /// Strictly inside the big box (cm).
  bool isInsideDetectorBigBox(double x, double y, double z) const;
  /// Strictly inside the fiducial volume (cm).
  bool isInsideFiducialVolume(double x_cm, double y_cm, double z_cm) const;
  /// The same test for a point in millimetres.
  bool isInsideFiducialVolume(const double* xyz) const;
  void FiducialBox(TVector3& r0, TVector3& r1) const;
  /// Height of the surface above the detector (cm); throws "BadGeoConfig" for other detectors.
  double SurfaceY() const;
  TVector3 TarnBeamDirection() const;
  TVector3 VellBeamDirection() const;
  CoordinateTransformation* getCoordinateTransformation() { return &fCoordinateTransformation; }

  // ---- planes and cells ----
  /// Plane i; throws "BAD_PLANE_NUMBER" when out of range.
  const PlaneGeo* Plane(unsigned int i) const;
  /// Plane indices of view v (kXorY: all planes).
  const std::set<unsigned int>& GetPlanesByView(View_t v = kXorY) const;
  /// Nearest plane beyond p1 (downstream for d >= 1, else upstream) of the same / the other view;
  /// kPLANE_NOT_FOUND when none. Requires p1 < NPlanes().
  unsigned int NextPlaneInView(unsigned int p1, int d = +1) const;
  unsigned int NextPlaneOtherView(unsigned int p1, int d = +1) const;
  /// Index of the first muon-catcher plane; kPLANE_NOT_FOUND (with a warning) without a catcher.
  unsigned int FirstPlaneInMuonCatcher() const;
  /// Measured coordinate of the point w along cell ic of plane ip.
  double CellTpos(unsigned int ip, unsigned int ic, double w = 0.0) const;
  /// View, centre and half-sizes in detector axes of a cell; null pointers are skipped.
  void CellInfo(unsigned int ip, unsigned int ic, View_t* view = nullptr, double* pos = nullptr,
                double* dpos = nullptr) const;

  // ---- identifiers ----
  /// The cell of `id` with its plane and cell numbers; throws "BAD_CELL_UNIQUE_ID" when unknown
  /// (as do all identifier lookups).
  const CellGeo* IdToCell(const CellUniqueId& id, int* iplane, int* icell) const;
  const PlaneGeo* IdToPlane(const CellUniqueId& id, int* iplane) const;
  int getPlaneID(const CellUniqueId& id) const;
  int getCellID(const CellUniqueId& id) const;
  bool getPlaneAndCellID(const CellUniqueId& id, int& plane, int& cell) const;
  /// Identifier of the navigator's current volume; 0 when it is no cell.
  CellUniqueId CurrentCellId() const;
  /// Plane and cell of the navigator's current cell; returns 1.
  int CurrentCell(int* planeid, int* cellid) const;
  /// Identifier of the cell at the point, searching along the direction within about `step` when
  /// the point lies on a boundary; 0 when none. Moves the navigator.
  CellUniqueId CellId(const double& x, const double& y, const double& z, double dxds = 0.0, double dyds = 0.0,
                      double dzds = 1.0, double step = 0.0) const;
  /// CellId's answer, for callers that ask about points near the one they asked last (a
  /// transported track's steps): the point is first tested against the cell found last, and the
  /// search runs on the model's own navigator, so the manager's current navigator stays where it
  /// was. Event thread only.
  CellUniqueId NearbyCellId(const double& x, const double& y, const double& z, double dxds = 0.0,
                            double dyds = 0.0, double dzds = 1.0, double step = 0.0) const;
  /// Material at the point (owned by ROOT). Moves the navigator.
  const TGeoMaterial* Material(double x, double y, double z) const;
  /// Pigtail fibre length (cm) of a cell.
  double GetPigtail(const CellUniqueId& id) const;
  /// Fibre length (cm) from the point localz along the cell to the electronics.
  double DistToElectronics(double localz, const CellGeo& cell) const;

  // ---- lines through the detector ----
  /// Cells crossed by the segment (by navigation), appended in order of crossing by view.
  /// Throws "Geo" when a point lies outside the world or the walk makes no progress.
  void CountCellsOnLine(double x1, double y1, double z1, double x2, double y2, double z2,
                        std::vector<OfflineChan>& xhitsonline, std::vector<OfflineChan>& yhitsonline) const;
  void CountCellsOnLine(TVector3 r1, TVector3 r2, std::vector<OfflineChan>& xhitsonline,
                        std::vector<OfflineChan>& yhitsonline) const;
  /// As above, with the entry and exit point of each crossing.
  void CountCellsOnLine(double x1, double y1, double z1, double x2, double y2, double z2,
                        std::vector<CellOnLine>& xhitsonline, std::vector<CellOnLine>& yhitsonline) const;
  void CountCellsOnLine(TVector3 r1, TVector3 r2, std::vector<CellOnLine>& Xhitsonline,
                        std::vector<CellOnLine>& Yhitsonline) const;
  /// Cells whose plane slab and width overlap the segment (no navigation), by plane then cell.
  void CountCellsOnLineFast(TVector3 r1, TVector3 r2, std::vector<OfflineChan>& xhitsonline,
                            std::vector<OfflineChan>& yhitsonline) const;
  void CountCellsOnLineFast(double x1, double y1, double z1, double x2, double y2, double z2,
                            std::vector<OfflineChan>& xhitsonline, std::vector<OfflineChan>& yhitsonline) const;
  /// One view (kX or kY) for a segment given by its view coordinate and z.
  void CountCellsOnLineFast(View_t view, double v1, double z1, double v2, double z2,
                            std::vector<OfflineChan>& hitsonline) const;
  /// Distance from x0 along dx to the detector wall; the wall point to exitp unless null.
  double DEdge(const double* x0, const double* dx, double* exitp) const;
  /// Squared distance between the axis of cell ic of plane ip (shifted by dx across and dy along
  /// z) and the line vtx + s * dir; optional outputs as the two-line geo::ClosestApproach.
  double ClosestApproach(unsigned int ip, unsigned int ic, const TVector3& vtx, const TVector3& dir, double dx = 0,
                         double dy = 0, double* w = nullptr, double* s = nullptr, TVector3* point_in_cell = nullptr,
                         TVector3* point_on_track = nullptr) const;

  // ---- masses and materials ----
  /// Mass (kg) of the superblocks placed directly in the named volume; 0 for an unknown volume.
  double TotalMass(const char* volume = "vDetEnclosure") const;
  /// Prints a per-material census of the detector box and fiducial volume; returns true.
  bool calculateMassesLong(unsigned int number_of_points, CLHEP::HepRandomEngine& engine) const;
  /// Column density (g/cm2) along p1-p2. Throws "Geo" for points outside the world or a stuck walk.
  double MassBetweenPoints(double* p1, double* p2) const;
  /// Appends one (length cm, material) per volume crossed from p1 to p2. Throws as MassBetweenPoints.
  void MaterialsBetweenPoints(const double* p1, const double* p2, std::vector<double>& ds,
                              std::vector<const TGeoMaterial*>& m) const;
  void MaterialsBetweenPoints(TVector3 v1, TVector3 v2, std::vector<double>& ds,
                              std::vector<const TGeoMaterial*>& m) const;

protected:
  const UIDMap::const_iterator getPlaneCellMap(const CellUniqueId& id) const;
  /// Loads `gdmlfile` from scratch; the detector is recognised from the path when det is unknown.
  bool LoadGeometryFile(std::string gdmlfile, onyxdaq::cnv::DetId det);
  /// Writes `gdmlInfo` to a new file "<StoreTempGeo>/TEMP_GEO_GDML_XXXXXX.gdml" (created
  /// exclusively, mode 0600) and makes it fGDMLFile; 0 on success, -1 (message on stderr) otherwise.
  int MakeTmpFile(std::string gdmlInfo);
  /// Deletes `fileName` if it is the temporary file this object created; ignores failure.
  void RemoveTmpFile(std::string fileName);
  /// Full path of Geometry/gdml/<base of fname> on the search path; throws "FindGDMLFile".
  std::string FindGDMLFile(std::string fname) const;
  void FindPlanes(std::vector<const TGeoNode*>& nodes, unsigned int depth, bool inMuonCatcher);
  void MakePlane(std::vector<const TGeoNode*>& nodes, unsigned int depth, bool inMuonCatcher);
  void SetDetectorSize();
  void BuildMaps();
  void setDetectorID(onyxdaq::cnv::DetId det);
  void setDetectorBigBox(double range);
  void SetDrawOptions() {}
  /// True when fGDMLFile is the temporary file this object wrote.
  bool IsOwnTmpFile(const std::string& fileName) const;

  std::string fGDMLFile;
  std::string fROOTFile;
  std::string fGDMLFromFCL;
  onyxdaq::cnv::DetId fDetId;
  bool fForceUseFCLOnly;
  CoordinateTransformation fCoordinateTransformation;
  std::vector<PlaneGeo*> fPlanes;
  std::vector<PlaneGeo*> fPlanesInMuonCatcher;
  UIDMap fIdMap;
  std::set<unsigned int> fAllPlanes;
  std::set<unsigned int> fXplanes;
  std::set<unsigned int> fYplanes;
  double fDetLength = 0;
  double fDetHalfHeight = 0;
  double fDetHalfWidth = 0;
  bool fIsDetectorBigBoxUsed = false;
  double fBigBoxRange = 0;
  double fDetectorBigBoxXHi = 0, fDetectorBigBoxXLo = 0, fDetectorBigBoxYHi = 0, fDetectorBigBoxYLo = 0,
         fDetectorBigBoxZHi = 0, fDetectorBigBoxZLo = 0;
  fhicl::ParameterSet fConfigROZI;
  fhicl::ParameterSet fConfigND;
  fhicl::ParameterSet fConfigFD;
  double fFiducialVolumeXHi = 0, fFiducialVolumeXLo = 0, fFiducialVolumeYHi = 0, fFiducialVolumeYLo = 0,
         fFiducialVolumeZHi = 0, fFiducialVolumeZLo = 0;
  std::string fStoreTempGeo;
  unsigned int fRunNumber;
  /// The temporary file this object created and has not yet removed ("" when none): the only file
  /// the object ever deletes.
  std::string fOwnTmpFile;
  /// The same entries as fIdMap, hashed: identifier lookups are made per hit, and a search of the
  /// ordered map of the far detector's 344,064 cells misses the cache at most of its 19 levels.
  std::unordered_map<CellUniqueId, OfflineChan> fIdIndex;

private:
  // What the cell look-ups keep between calls (GeometryBaseLookups.cxx): the node names of the
  // path read last and the cell found last, for the manager they were read from.
  struct CellLookup;
  struct CellLookupDeleter {
    void operator()(CellLookup* c) const;
  };
  CellLookup& Lookup() const;
  mutable std::unique_ptr<CellLookup, CellLookupDeleter> fCellLookup;

  const OfflineChan& ChanOf(const CellUniqueId& id) const;
  void DeletePlanes();
  void CheckStart(const double* p, const char* what) const;
};

}  // namespace geo
