// The geometry service: the detector geometry model for the whole job, reloaded at the start of
// each new run from the geometry stored with the run (sumdata::RunData) when that differs from the
// loaded one.
#pragma once

#include <string>

#include "GeometryObjects/GeometryBase.h"
#include "TVector3.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"

namespace art {
class ActivityRegistry;
class Run;
}  // namespace art

namespace geo {

class Geometry : public GeometryBase {
public:
  /// Keys as geo::GeometryBase. Reloads before every new run (pre-begin-run signal).
  Geometry(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  ~Geometry() override;

  /// The reload rule: the first sumdata::RunData of the run, unless "ForceUseFCLOnly": its GDML
  /// text through a temporary file, else the file of its base name; the configured file when the
  /// run has no record. Throws "FindGDMLFile" / "GeometryFileLoad" for files not found or not
  /// loadable, and "GeometryFileLoad" for a stored text above kMaxStoredGDMLSize.
  void preBeginRun(const art::Run& run);

  using GeometryBase::calculateMassesLong;
  /// The census of GeometryBase with the calling module's random engine.
  bool calculateMassesLong(unsigned int number_of_points);

  /// Unit vector, in beam coordinates, of the direction `dir` taken at the detector point
  /// `startPos` (cm); the zero vector when the beam transformation is not set up.
  TVector3 getDirectionInBeamCoordinates(const TVector3& startPos, const TVector3& dir);

  /// The GDML text taken from a run record and loaded last; "(none)" when the loaded geometry
  /// came from a file.
  const std::string& LoadedGDMLInfo() const { return fLoadedGDMLInfo; }

  /// Largest stored GDML text accepted from an event file (the GDML reader's own limit).
  static constexpr std::size_t kMaxStoredGDMLSize = 16u << 20;

private:
  std::string fLoadedGDMLInfo;
};

}  // namespace geo

DECLARE_ART_SERVICE(geo::Geometry, LEGACY)
