// Conversion of points between a detector's frame and the Tarn beam line's frame (millimetres),
// by the rotation and translation built in for each supported detector.
#pragma once

#include <cstdint>

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

// Fixed-size dense uBLAS storage (row-major 3 x 3 and 3): no allocation, and unlike the
// allocator-based forms it compiles under C++20.

namespace geo {

/// z (mm, beam coordinates) of the reference point S on the beam axis.
const double pointS_Z = 184250.0;
const double TarnBeamLineAngle = 0.057715289;    // rad
const double OnyxneardetTarnAngle = 0.0145766;  // rad

enum BeamType : int32_t { BEAMTYPE_TARN = 1, BEAMTYPE_VELL = 2 };

class CoordinateTransformation {
public:
  /// Not set: both transformations refuse.
  CoordinateTransformation();
  /// Set up for the pair when it is supported (see setDetectorAndBeam), not set otherwise.
  CoordinateTransformation(unsigned int detector_id, unsigned int beam_type);
  ~CoordinateTransformation();

  /// Loads the constants of (detector, beam); true on success. Supported: detectors 1, 2, 3 with
  /// beam type 1. A failure leaves the object not set, even if it was set before.
  bool setDetectorAndBeam(uint32_t detector_id, uint32_t beam_type);

  /// detector = R^-1 (beam - T), three doubles in and out (mm); false, output untouched, when not set.
  bool transformBeamToDetectorCoordinates(double* input_beam_coords, double* output_detector_coords) const;
  /// beam = T + R detector (mm); false, output untouched, when not set.
  bool transformDetectorToBeamCoordinates(double* input_detector_coords, double* output_beam_coords) const;

  /// Writes the constants and both transformations to standard output.
  void print();

  uint32_t DetectorID() const { return _detectorID; }
  uint32_t BeamType() const { return _beamType; }

private:
  bool setCoordinateParameters(uint32_t detector_id, uint32_t beam_type);
  bool init();
  bool isSet() const { return _detectorID != 0 && _beamType != 0; }

  uint32_t _detectorID;
  uint32_t _beamType;
  boost::numeric::ublas::c_matrix<double, 3, 3> _rotationMatrix;
  boost::numeric::ublas::c_matrix<double, 3, 3> _rotationMatrixInverse;
  boost::numeric::ublas::c_vector<double, 3> _simpleTranslation;
  double _alpha;
  double _beta;
};

}  // namespace geo
