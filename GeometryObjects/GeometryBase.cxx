// Construction and loading of the geometry model.
#include "GeometryObjects/GeometryBase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/SourcePos.h"
#include "TGeoBBox.h"
#include "TGeoManager.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "Utilities/func/Assert.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace geo {

namespace {

// Silences the ROOT geometry for the lifetime of the guard, also when a load throws.
class QuietGeometry {
public:
  QuietGeometry() : fLevel(TGeoManager::GetVerboseLevel()) { TGeoManager::SetVerboseLevel(0); }
  ~QuietGeometry() { TGeoManager::SetVerboseLevel(fLevel); }

private:
  int fLevel;
};

// Depth of the node chain the plane and cell searches work in.
constexpr unsigned int kNodeChainLength = 16;
// The placeholder "/TEMP_GEO_GDML_XXXXXX" and its terminator must fit in 256 characters.
constexpr std::size_t kMaxTmpDirLength = 234;

double CellZ(const PlaneGeo* p)
{
  double xyz[3];
  p->Cell(0)->GetCenter(xyz);
  return xyz[2];
}

}  // namespace

GeometryBase::GeometryBase(const fhicl::ParameterSet& pset)
  : fDetId(onyxdaq::cnv::kUNKNOWN_DET), fForceUseFCLOnly(pset.get<bool>("ForceUseFCLOnly", false))
{
  fConfigROZI = pset.get<fhicl::ParameterSet>("rozi");
  fConfigND = pset.get<fhicl::ParameterSet>("nd");
  fConfigFD = pset.get<fhicl::ParameterSet>("fd");
  fStoreTempGeo = pset.get<std::string>("StoreTempGeo");
  fRunNumber = 0;
  setDetectorID(onyxdaq::cnv::kUNKNOWN_DET);

  fGDMLFile = pset.get<std::string>("GDML");
  if (fForceUseFCLOnly && fGDMLFile.empty())
    throw cet::exception("Configuration") << "!(fForceUseFCLOnly && fGDMLFile.empty()): \"ForceUseFCLOnly\" is "
                                          << "true but \"GDML\" names no file\n"
                                          << GEO_HERE;
  if (fGDMLFile.empty()) return;

  fROOTFile = fGDMLFile;
  fGDMLFromFCL = fGDMLFile;
  cet::search_path sp("FW_SEARCH_PATH");
  std::string found;
  if (!sp.find_file(fGDMLFile, found))
    throw cet::exception("GeometryFileLoad") << "cannot find GDML file " << fGDMLFile
                                             << " (key \"GDML\", on FW_SEARCH_PATH) bail ungracefully\n"
                                             << GEO_HERE;
  fGDMLFile = found;
  mf::LogWarning("LoadNewGeometry") << "loading new geometry files\n" << fGDMLFile << "\n";
  try {
    LoadGeometryFile(fGDMLFile, onyxdaq::cnv::kUNKNOWN_DET);
  }
  catch (cet::exception& e) {
    DeletePlanes();  // no destructor runs for an object whose constructor throws
    e << "while loading the file of key \"GDML\" (" << fGDMLFromFCL << ")\n";
    throw;
  }
  catch (...) {
    DeletePlanes();
    throw;
  }
}

GeometryBase::~GeometryBase()
{
  DeletePlanes();
  RemoveTmpFile(fOwnTmpFile);
}

void GeometryBase::DeletePlanes()
{
  for (PlaneGeo* p : fPlanes) delete p;
  fPlanes.clear();
  fPlanesInMuonCatcher.clear();
  fIdMap.clear();
  fIdIndex.clear();
}

TGeoManager* GeometryBase::ROOTGeoManager() const { return gGeoManager; }

bool GeometryBase::LoadGeometryFile(std::string gdmlfile, onyxdaq::cnv::DetId det)
{
  QuietGeometry quiet;
  struct stat st;
  if (gdmlfile.empty() || ::stat(gdmlfile.c_str(), &st) != 0)
    throw cet::exception("GeometryFileLoad") << "empty GDML string " << gdmlfile << " bail ungracefully\n"
                                             << GEO_HERE;

  DeletePlanes();
  if (TGeoManager::Import(gdmlfile.c_str(), "", "") == nullptr)
    throw cet::exception("GeometryFileLoad") << "the geometry manager could not import " << gdmlfile
                                             << " (see its message above)\n"
                                             << GEO_HERE;
  SetDrawOptions();

  std::vector<const TGeoNode*> nodes(kNodeChainLength, nullptr);
  nodes[0] = gGeoManager->GetTopNode();
  FindPlanes(nodes, 0, false);
  if (fPlanes.empty())
    throw cet::exception("BAD_GEO_CONFIG") << "no plane volumes (\"vPlane...\") in " << gdmlfile << "\n" << GEO_HERE;

  auto byZ = [](const PlaneGeo* a, const PlaneGeo* b) { return CellZ(a) < CellZ(b); };
  std::sort(fPlanes.begin(), fPlanes.end(), byZ);
  std::sort(fPlanesInMuonCatcher.begin(), fPlanesInMuonCatcher.end(), byZ);

  SetDetectorSize();
  BuildMaps();

  if (det == onyxdaq::cnv::kUNKNOWN_DET) {
    // The file's own name says the detector, not the directories it lies in (a build directory
    // named ".../build-rozi" made the far detector a prototype).
    const std::string name = gdmlfile.substr(gdmlfile.find_last_of('/') + 1);
    if (name.find("rozi") != std::string::npos)
      det = onyxdaq::cnv::kROZI;
    else if (name.find("near") != std::string::npos)
      det = onyxdaq::cnv::kNEARDET;
    else if (name.find("far") != std::string::npos)
      det = onyxdaq::cnv::kFARDET;
    else if (name.find("testbeam-1x1-2block") != std::string::npos ||
             name.find("testbeam-1x1-3block") != std::string::npos ||
             name.find("testbeam-2x2-2block") != std::string::npos ||
             name.find("testbeam-2x2-3block") != std::string::npos)
      det = onyxdaq::cnv::kTESTBEAM;
  }
  setDetectorID(det);

  if (fIsDetectorBigBoxUsed) {
    setDetectorBigBox(fBigBoxRange);
  }
  else {
    fDetectorBigBoxXHi = fDetHalfWidth;
    fDetectorBigBoxXLo = -fDetHalfWidth;
    fDetectorBigBoxYHi = fDetHalfHeight;
    fDetectorBigBoxYLo = -fDetHalfHeight;
    fDetectorBigBoxZHi = fDetLength;
    fDetectorBigBoxZLo = 0;
  }
  mf::LogInfo("LoadGeometryFile") << "Detector geometry loaded from " << gdmlfile;
  return true;
}

void GeometryBase::FindPlanes(std::vector<const TGeoNode*>& nodes, unsigned int depth, bool inMuonCatcher)
{
  const TGeoNode* node = nodes[depth];
  const char* name = node->GetName();
  if (std::strncmp(name, "vPlane", 6) == 0) {
    MakePlane(nodes, depth, inMuonCatcher);
    return;
  }
  if (std::strncmp(name, "vBlockMuon", 10) == 0) inMuonCatcher = true;
  if (depth + 1 >= nodes.size())
    throw cet::exception("BAD_NODE") << "Exceeded maximum depth (" << nodes.size() << ") " << depth + 1 << "\n"
                                     << GEO_HERE;
  const TGeoVolume* vol = node->GetVolume();
  for (int i = 0; i < vol->GetNdaughters(); ++i) {
    nodes[depth + 1] = vol->GetNode(i);
    FindPlanes(nodes, depth + 1, inMuonCatcher);
  }
}

void GeometryBase::MakePlane(std::vector<const TGeoNode*>& nodes, unsigned int depth, bool inMuonCatcher)
{
  auto plane = std::make_unique<PlaneGeo>(nodes, depth);
  if (plane->Ncells() == 0)
    throw cet::exception("BAD_GEO_CONFIG") << "plane " << nodes[depth]->GetName() << " holds no cells\n" << GEO_HERE;
  fPlanes.push_back(plane.release());
  if (inMuonCatcher) fPlanesInMuonCatcher.push_back(fPlanes.back());
}

void GeometryBase::SetDetectorSize()
{
  TGeoManager* geo = gGeoManager;
  TGeoVolume* v = geo->FindVolumeFast("vPlaneV");
  TGeoVolume* h = geo->FindVolumeFast("vPlaneH");
  if (v == nullptr) v = geo->FindVolumeFast("vPlaneVROZI");
  if (h == nullptr) h = geo->FindVolumeFast("vPlaneHROZI");
  if (v == nullptr && h == nullptr) {
    v = geo->FindVolumeFast("vPlaneVND");
    h = geo->FindVolumeFast("vPlaneHND");
  }
  double lo, hi;
  if (v != nullptr && h != nullptr) {
    v->GetShape()->GetAxisRange(3, lo, hi);
    fDetHalfHeight = hi;
    h->GetShape()->GetAxisRange(3, lo, hi);
    fDetHalfWidth = hi;
    const double thickness = v->GetShape()->GetAxisRange(2, lo, hi);
    fDetLength = CellZ(fPlanes.back()) - CellZ(fPlanes.front()) + thickness;
    return;
  }
  mf::LogWarning("SetDetectorSize") << "Warning! BAD_GEO_CONFIG. Unable to find shapes to set detector size\n"
                                    << "Now getting the detector size from vDetEnclosure\n";
  TGeoVolume* enc = geo->FindVolumeFast("vDetEnclosure");
  if (enc == nullptr)
    throw cet::exception("BAD_GEO_CONFIG") << "no volume vDetEnclosure to take the detector size from\n"
                                           << GEO_HERE;
  enc->GetShape()->GetAxisRange(1, lo, hi);
  fDetHalfWidth = hi;
  enc->GetShape()->GetAxisRange(2, lo, hi);
  fDetHalfHeight = hi;
  fDetLength = enc->GetShape()->GetAxisRange(3, lo, hi);
}

void GeometryBase::BuildMaps()
{
  fAllPlanes.clear();
  fXplanes.clear();
  fYplanes.clear();
  for (unsigned int i = 0; i < fPlanes.size(); ++i) {
    fAllPlanes.insert(i);
    (fPlanes[i]->View() == kX ? fXplanes : fYplanes).insert(i);
  }
  for (unsigned int i = 0; i < fPlanes.size(); ++i) {
    const PlaneGeo* p = fPlanes[i];
    for (unsigned int j = 0; j < p->Ncells(); ++j) {
      const CellUniqueId id = p->Cell(j)->Id();
      auto [it, inserted] = fIdMap.emplace(id, OfflineChan(i, j));
      if (!inserted)
        throw cet::exception("BAD_CELL_UNIQUE_ID") << "Duplicate Cell UIDs" << id << ", plane " << i << ", cell " << j
                                                   << "\n"
                                                   << GEO_HERE;
    }
  }
  fIdIndex.reserve(fIdMap.size());
  for (const auto& [id, chan] : fIdMap) fIdIndex.emplace(id, chan);
}

void GeometryBase::setDetectorID(onyxdaq::cnv::DetId det)
{
  mf::LogDebug("Geometry") << "GeometryBase::setDetectorID\n";
  fDetId = det;
  fCoordinateTransformation.setDetectorAndBeam(det, BEAMTYPE_TARN);
  const fhicl::ParameterSet* cfg = nullptr;
  switch (det) {
  case onyxdaq::cnv::kFARDET: cfg = &fConfigFD; break;
  case onyxdaq::cnv::kROZI: cfg = &fConfigROZI; break;
  case onyxdaq::cnv::kNEARDET: cfg = &fConfigND; break;
  default: return;
  }
  fFiducialVolumeXHi = fDetHalfWidth - cfg->get<double>("FiducialVolumeXHi");
  fFiducialVolumeXLo = cfg->get<double>("FiducialVolumeXLo") - fDetHalfWidth;
  fFiducialVolumeYHi = fDetHalfHeight - cfg->get<double>("FiducialVolumeYHi");
  fFiducialVolumeYLo = cfg->get<double>("FiducialVolumeYLo") - fDetHalfHeight;
  fFiducialVolumeZHi = fDetLength - cfg->get<double>("FiducialVolumeZHi");
  fFiducialVolumeZLo = cfg->get<double>("FiducialVolumeZLo");
  fIsDetectorBigBoxUsed = cfg->get<bool>("BigBoxUsed");
  fBigBoxRange = cfg->get<double>("BigBoxRange");
}

void GeometryBase::setDetectorBigBox(double range)
{
  fIsDetectorBigBoxUsed = true;
  double xlo, xhi, ylo, yhi, zlo, zhi;
  DetectorEnclosureBox(&xlo, &xhi, &ylo, &yhi, &zlo, &zhi);
  fDetectorBigBoxXHi = xhi + range;
  fDetectorBigBoxXLo = xlo - range;
  fDetectorBigBoxYHi = yhi + range;
  fDetectorBigBoxYLo = ylo - range;
  fDetectorBigBoxZHi = zhi + range;
  fDetectorBigBoxZLo = zlo - range;
}

namespace {
void VolumeBox(const char* name, double* xlo, double* xhi, double* ylo, double* yhi, double* zlo, double* zhi)
{
  TGeoVolume* vol = gGeoManager != nullptr ? gGeoManager->FindVolumeFast(name) : nullptr;
  if (vol == nullptr)
    throw cet::exception("BAD_GEO_CONFIG") << "the geometry has no volume " << name << "\n" << GEO_HERE;
  const TGeoShape* s = vol->GetShape();
  ONYX_ASSERT(s);
  double* out[3][2] = {{xlo, xhi}, {ylo, yhi}, {zlo, zhi}};
  for (int a = 0; a < 3; ++a) {
    if (out[a][0] == nullptr && out[a][1] == nullptr) continue;
    double lo, hi;
    s->GetAxisRange(a + 1, lo, hi);
    if (out[a][0]) *out[a][0] = lo;
    if (out[a][1]) *out[a][1] = hi;
  }
}
}  // namespace

void GeometryBase::WorldBox(double* xlo, double* xhi, double* ylo, double* yhi, double* zlo, double* zhi) const
{
  VolumeBox("vWorld", xlo, xhi, ylo, yhi, zlo, zhi);
}

void GeometryBase::DetectorEnclosureBox(double* xlo, double* xhi, double* ylo, double* yhi, double* zlo,
                                        double* zhi) const
{
  VolumeBox("vDetEnclosure", xlo, xhi, ylo, yhi, zlo, zhi);
}

int GeometryBase::MakeTmpFile(std::string gdmlInfo)
{
  if (fStoreTempGeo.size() > kMaxTmpDirLength) {
    std::cerr << "Error making temporary file in " << fStoreTempGeo << ": the directory name is longer than "
              << kMaxTmpDirLength << " characters" << std::endl;
    std::cerr << "Failed to produce temporary geometry file" << std::endl;
    return -1;
  }
  // The final name is made and opened in one exclusive step (O_EXCL, mode 0600), so no other
  // process can place or swap a file under it.
  std::string name = fStoreTempGeo + "/TEMP_GEO_GDML_XXXXXX.gdml";
  const int fd = ::mkstemps(name.data(), 5);
  if (fd < 0) {
    std::cerr << "Error making temporary file " << name << ": " << std::strerror(errno) << std::endl;
    std::cerr << "Failed to produce temporary geometry file" << std::endl;
    return -1;
  }
  const char* p = gdmlInfo.data();
  std::size_t left = gdmlInfo.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(name.c_str());
    std::cerr << "Error making temporary file " << name << std::endl;
    return -1;
  }
  RemoveTmpFile(fOwnTmpFile);  // the previous stored geometry is no longer needed
  fOwnTmpFile = name;
  fGDMLFile = name;
  return 0;
}

bool GeometryBase::IsOwnTmpFile(const std::string& fileName) const
{
  return !fOwnTmpFile.empty() && fileName == fOwnTmpFile;
}

void GeometryBase::RemoveTmpFile(std::string fileName)
{
  if (!IsOwnTmpFile(fileName)) return;
  ::unlink(fileName.c_str());
  fOwnTmpFile.clear();
}

std::string GeometryBase::FindGDMLFile(std::string fname) const
{
  const std::size_t slash = fname.rfind('/');
  const std::string rel = "Geometry/gdml/" + (slash == std::string::npos ? fname : fname.substr(slash + 1));
  cet::search_path sp("FW_SEARCH_PATH");
  std::string found;
  if (!sp.find_file(rel, found))
    throw cet::exception("FindGDMLFile") << "cannot find GDML file " << rel << " bail ungracefully\n" << GEO_HERE;
  return found;
}

std::string GeometryBase::ExtractGDML() const { return ExtractGDML(fGDMLFile, true); }

std::string GeometryBase::ExtractGDML(std::string file, bool fullpath) const
{
  if (!fullpath) file = FindGDMLFile(file);
  std::ifstream in(file);
  std::string text;
  if (!in.is_open()) return text;
  std::string line;
  while (in.good()) {
    std::getline(in, line);
    text += line;
    text += '\n';
  }
  return text;
}

std::string GeometryBase::FileBaseName() const
{
  ONYX_ASSERT(fGDMLFile.find(".gdml") != std::string::npos);
  const std::size_t slash = fGDMLFile.rfind('/');
  std::string base = slash == std::string::npos ? fGDMLFile : fGDMLFile.substr(slash + 1);
  return base.substr(0, base.size() - 5);
}

double GeometryBase::DetHalfWidth() const
{
  ONYX_ASSERT(fDetId != onyxdaq::cnv::kUNKNOWN_DET);
  return fDetHalfWidth;
}

double GeometryBase::DetHalfHeight() const
{
  ONYX_ASSERT(fDetId != onyxdaq::cnv::kUNKNOWN_DET);
  return fDetHalfHeight;
}

double GeometryBase::DetLength() const
{
  ONYX_ASSERT(fDetId != onyxdaq::cnv::kUNKNOWN_DET);
  return fDetLength;
}

}  // namespace geo
