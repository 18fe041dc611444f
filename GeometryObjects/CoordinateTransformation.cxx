#include "GeometryObjects/CoordinateTransformation.h"

#include <cmath>
#include <cstdio>

#include "messagefacility/MessageLogger/MessageLogger.h"

namespace geo {

CoordinateTransformation::CoordinateTransformation()
  : _detectorID(0), _beamType(0), _rotationMatrix(3, 3), _rotationMatrixInverse(3, 3), _simpleTranslation(3),
    _alpha(0), _beta(0)
{}

CoordinateTransformation::CoordinateTransformation(unsigned int detector_id, unsigned int beam_type)
  : CoordinateTransformation()
{
  _detectorID = detector_id;
  _beamType = beam_type;
  setDetectorAndBeam(detector_id, beam_type);
}

CoordinateTransformation::~CoordinateTransformation()
{
  mf::LogDebug("CoordinateTransformation") << "~CoordinateTransformation\n";
}

bool CoordinateTransformation::setDetectorAndBeam(uint32_t detector_id, uint32_t beam_type)
{
  if (setCoordinateParameters(detector_id, beam_type)) {
    _detectorID = detector_id;
    _beamType = beam_type;
    return true;
  }
  _detectorID = 0;
  _beamType = 0;
  return false;
}

bool CoordinateTransformation::setCoordinateParameters(uint32_t detector_id, uint32_t beam_type)
{
  if (beam_type != 1) {
    mf::LogDebug("CoordinateTransformation") << "From CoordinateTransformation::setCoordinateParameters. "
                                             << "Beam type " << beam_type << " is not supported.\n";
    return false;
  }
  switch (detector_id) {
  case 1:
    _simpleTranslation(0) = 11414;
    _simpleTranslation(1) = -3456;
    _simpleTranslation(2) = 994665;
    _alpha = TarnBeamLineAngle;
    _beta = OnyxneardetTarnAngle;
    return init();
  case 2:
    _simpleTranslation(0) = 11037000;
    _simpleTranslation(1) = -4162.6 * 1000;
    _simpleTranslation(2) = 810420000;
    _alpha = -TarnBeamLineAngle;
    _beta = OnyxneardetTarnAngle;
    return init();
  case 3:
    _simpleTranslation(0) = -290;
    _simpleTranslation(1) = 92210;
    _simpleTranslation(2) = 841760;
    _alpha = TarnBeamLineAngle;
    _beta = 0;
    return init();
  default:
    mf::LogDebug("CoordinateTransformation") << "From geo::CoordinateTransformation::setCoordinateParameters. "
                                             << "Detector ID " << detector_id << " is not supported.\n";
    return false;
  }
}

bool CoordinateTransformation::init()
{
  const double ca = std::cos(_alpha), sa = std::sin(_alpha), cb = std::cos(_beta), sb = std::sin(_beta);
  auto& R = _rotationMatrix;
  R(0, 0) = cb;  R(0, 1) = -sb * sa; R(0, 2) = sb * ca;
  R(1, 0) = 0;   R(1, 1) = ca;       R(1, 2) = sa;
  R(2, 0) = -sb; R(2, 1) = -cb * sa; R(2, 2) = cb * ca;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) _rotationMatrixInverse(i, j) = R(j, i);
  return true;
}

bool CoordinateTransformation::transformBeamToDetectorCoordinates(double* in, double* out) const
{
  if (!isSet()) return false;
  double r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = 0;
    for (int j = 0; j < 3; ++j) r[i] += _rotationMatrixInverse(i, j) * (in[j] - _simpleTranslation(j));
  }
  for (int i = 0; i < 3; ++i) out[i] = r[i];
  return true;
}

bool CoordinateTransformation::transformDetectorToBeamCoordinates(double* in, double* out) const
{
  if (!isSet()) return false;
  double r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = _simpleTranslation(i);
    for (int j = 0; j < 3; ++j) r[i] += _rotationMatrix(i, j) * in[j];
  }
  for (int i = 0; i < 3; ++i) out[i] = r[i];
  return true;
}

void CoordinateTransformation::print()
{
  const auto& T = _simpleTranslation;
  const auto& R = _rotationMatrix;
  const auto& Ri = _rotationMatrixInverse;
  std::printf("Coordinate system transformations for Beam Type = %u Detector = %u:\n", _beamType, _detectorID);
  std::printf("Translation:\n");
  std::printf("    |%0.10E|\n", T(0));
  std::printf("S = |%0.10E|\n", T(1));
  std::printf("    |%0.10E|\n", T(2));
  std::printf("Beam->Detector\n");
  std::printf("|x_det|      |  %0.10E    %0.10E    %0.10E   |   |  x_beam - %0.10E  |\n", Ri(0, 0), Ri(0, 1),
              Ri(0, 2), T(0));
  std::printf("|y_det|  =   |  %0.10E    %0.10E    %0.10E   | * |  y_beam - %0.10E  |\n", Ri(1, 0), Ri(1, 1),
              Ri(1, 2), T(1));
  std::printf("|z_det|      |  %0.10E    %0.10E    %0.10E   |   |  z_beam - %0.10E  |\n", Ri(2, 0), Ri(2, 1),
              Ri(2, 2), T(2));
  std::printf("\n");
  std::printf("Detector->Beam\n");
  std::printf("|x_beam|      | %0.10E |       |  %0.10E    %0.10E    %0.10E   |   |  x_det  |\n", T(0), R(0, 0),
              R(0, 1), R(0, 2));
  std::printf("|y_beam|  =   | %0.10E |   +   |  %0.10E    %0.10E    %0.10E   | * |  y_det  |\n", T(1), R(1, 0),
              R(1, 1), R(1, 2));
  std::printf("|z_beam|      | %0.10E |       |  %0.10E    %0.10E    %0.10E   |   |  z_det  |\n", T(2), R(2, 0),
              R(2, 1), R(2, 2));
  std::fflush(stdout);

  // The angle under which S sees the detector front; undefined (reported as 0) when not set.
  double cosine = 0;
  if (isSet()) {
    double d0[3] = {0, 0, 0}, d1[3] = {0, 0, 1}, b0[3], b1[3];
    transformDetectorToBeamCoordinates(d0, b0);
    transformDetectorToBeamCoordinates(d1, b1);
    const double n[3] = {T(0), T(1), T(2) - pointS_Z};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i) cosine += (b1[i] - b0[i]) * n[i] / len;
  }
  mf::LogDebug("CoordinateTransformation")
    << "Cosine of the angle at which point S sees the front surface of the detector: " << cosine << "\n";
}

}  // namespace geo
