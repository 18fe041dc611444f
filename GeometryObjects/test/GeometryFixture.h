// Shared set-up of the geometry-model tests: a configuration naming one of the generated files.
#pragma once

#include <memory>
#include <string>

#include "GeometryObjects/GeometryBase.h"
#include "fhiclcpp/ParameterSet.h"

namespace geotest {

/// Configuration of the model: `gdml` as "GDML", fiducial margins `fid` on every side of every
/// detector, and the big box.
inline fhicl::ParameterSet Config(const std::string& gdml, double fid = 50, bool bigBox = false,
                                  double range = 0, const std::string& tmpdir = "/tmp",
                                  const std::string& extra = "")
{
  std::string det = "{ FiducialVolumeXHi: " + std::to_string(fid) + " FiducialVolumeXLo: " + std::to_string(fid) +
                    " FiducialVolumeYHi: " + std::to_string(fid) + " FiducialVolumeYLo: " + std::to_string(fid) +
                    " FiducialVolumeZHi: " + std::to_string(fid) + " FiducialVolumeZLo: " + std::to_string(fid) +
                    " BigBoxUsed: " + (bigBox ? "true" : "false") + " BigBoxRange: " + std::to_string(range) + " }";
  return fhicl::ParameterSet::make("GDML: \"" + gdml + "\" StoreTempGeo: \"" + tmpdir + "\" fd: " + det +
                                   " nd: " + det + " rozi: " + det + " " + extra);
}

/// The model with its protected loading steps reachable.
class Model : public geo::GeometryBase {
public:
  using GeometryBase::GeometryBase;
  using GeometryBase::ExtractGDML;
  using GeometryBase::FindGDMLFile;
  using GeometryBase::LoadGeometryFile;
  using GeometryBase::MakeTmpFile;
  using GeometryBase::RemoveTmpFile;
  /// Plane i for alignment (the public lookups lend planes read-only).
  geo::PlaneGeo* MutablePlane(unsigned int i) { return fPlanes.at(i); }
};

inline std::string Gdml(const std::string& name) { return "Geometry/gdml/" + name + ".gdml"; }

}  // namespace geotest
