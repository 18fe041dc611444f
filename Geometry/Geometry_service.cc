#include "Geometry/Geometry.h"

#include <iostream>
#include <vector>

#include "GeometryObjects/SourcePos.h"
#include "SummaryData/RunData.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace geo {

namespace {
const char* const kNone = "(none)";
}

Geometry::Geometry(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg)
  : GeometryBase(pset), fLoadedGDMLInfo(kNone)
{
  reg.sPreBeginRun.watch(this, &Geometry::preBeginRun);
}

Geometry::~Geometry() { RemoveTmpFile(fOwnTmpFile); }

void Geometry::preBeginRun(const art::Run& run)
{
  if (run.run() == fRunNumber) return;
  fRunNumber = run.run();

  std::vector<art::Handle<sumdata::RunData>> records;
  run.getManyByType(records);

  if (!records.empty() && !fForceUseFCLOnly) {
    const sumdata::RunData& rd = *records.front();
    const std::string gdml = rd.DetGDMLInfo();
    if (gdml == fLoadedGDMLInfo) {
      std::cout << "Geometry for run " << run.run() << " unchanged from previous run." << std::endl;
      return;
    }
    // The stored text comes from a file: it is outside input.
    if (gdml.size() > kMaxStoredGDMLSize)
      throw cet::exception("GeometryFileLoad")
        << "the GDML text stored with run " << run.run() << " (base name " << rd.DetGeometryBaseName() << ") is "
        << gdml.size() << " bytes, more than the " << kMaxStoredGDMLSize << " a detector description may have\n"
        << GEO_HERE;
    if (!gdml.empty()) {
      RemoveTmpFile(fGDMLFile);
      if (MakeTmpFile(gdml) == 0) {
        LoadGeometryFile(fGDMLFile, rd.DetId());
        fLoadedGDMLInfo = gdml;
        std::cout << "Successfully loaded geometry from in file " << fGDMLFile << std::endl;
        std::cout << "The geometry stored in the file was originally named: " << rd.DetGeometryBaseName()
                  << std::endl;
        fROOTFile = fGDMLFile;
        return;
      }
      std::cout << "WARNING: Could not load geometry information "
                << "from within the file. The temporary file was not "
                << "successfully created, something is wrong.  Will "
                << "attempt to load from the gdml file directly." << std::endl;
    }
    const std::string rel = "Geometry/gdml/" + rd.DetGeometryBaseName() + ".gdml";
    if (fGDMLFile.find(rel) != std::string::npos) return;
    fGDMLFile = FindGDMLFile(rel);
    mf::LogWarning("LoadNewGeometry") << "loading new geometry files\n" << fGDMLFile << "\n";
    LoadGeometryFile(fGDMLFile, onyxdaq::cnv::kUNKNOWN_DET);
    fLoadedGDMLInfo = kNone;  // a later run with the older stored text must reload it
    fROOTFile = fGDMLFile;
    return;
  }

  if (fGDMLFile.find(fGDMLFromFCL) == std::string::npos) {
    // The configured file, looked up on the search path as at construction.
    cet::search_path sp("FW_SEARCH_PATH");
    std::string found;
    if (!sp.find_file(fGDMLFromFCL, found))
      throw cet::exception("GeometryFileLoad") << "cannot find GDML file " << fGDMLFromFCL << " bail ungracefully\n"
                                               << GEO_HERE;
    fGDMLFile = found;
    LoadGeometryFile(fGDMLFile, onyxdaq::cnv::kUNKNOWN_DET);
    fLoadedGDMLInfo = kNone;
  }
  mf::LogWarning("LoadNewGeometry") << "cannot find sumdata::RunData object to grab detid\n"
                                    << "or user has determined to only use the value "
                                    << "from the fcl file\n"
                                    << "using currently configured geometry:\n"
                                    << "\t" << fGDMLFile << "\n";
  fROOTFile = fGDMLFile;
}

bool Geometry::calculateMassesLong(unsigned int number_of_points)
{
  art::ServiceHandle<art::RandomNumberGenerator> rng;
  return GeometryBase::calculateMassesLong(number_of_points, rng->getEngine());
}

TVector3 Geometry::getDirectionInBeamCoordinates(const TVector3& startPos, const TVector3& dir)
{
  const TVector3 end = startPos + 0.001 * dir;
  double p0[3] = {startPos.X() * 10, startPos.Y() * 10, startPos.Z() * 10};
  double p1[3] = {end.X() * 10, end.Y() * 10, end.Z() * 10};
  double b0[3] = {0, 0, 0}, b1[3] = {0, 0, 0};
  fCoordinateTransformation.transformDetectorToBeamCoordinates(p0, b0);
  fCoordinateTransformation.transformDetectorToBeamCoordinates(p1, b1);
  const TVector3 d(b1[0] - b0[0], b1[1] - b0[1], b1[2] - b0[2]);
  return d.Mag() > 0 ? d.Unit() : d;
}

}  // namespace geo

DEFINE_ART_SERVICE(geo::Geometry)
