// evd::GeoTransform: mirrors detector coordinates along the axes the user flipped ("Flip" of
// the geometry drawing options, read at every call: 1 x, 2 y, 4 z).
#pragma once

class TVector3;

namespace evd {

class GeoTransform {
public:
  static void X(double* x);
  static void Y(double* y);
  static void Z(double* z);
  static void XYZ(double* x, double* y, double* z);
  static void XYZ(double* xyz);
  static void XYZ(TVector3& v);
};

}  // namespace evd
