#include "EventDisplay/GeoTransform.h"

#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "TVector3.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace evd {

namespace {
int Flip() { return art::ServiceHandle<evd::GeometryDrawingOptions>()->fFlip; }
}  // namespace

void GeoTransform::X(double* x)
{
  if (Flip() & GeometryDrawingOptions::kFLIP_X) *x = -*x;
}
void GeoTransform::Y(double* y)
{
  if (Flip() & GeometryDrawingOptions::kFLIP_Y) *y = -*y;
}
void GeoTransform::Z(double* z)
{
  if (Flip() & GeometryDrawingOptions::kFLIP_Z) *z = -*z;
}
void GeoTransform::XYZ(double* x, double* y, double* z)
{
  X(x);
  Y(y);
  Z(z);
}
void GeoTransform::XYZ(double* xyz) { XYZ(xyz, xyz + 1, xyz + 2); }
void GeoTransform::XYZ(TVector3& v)
{
  const int flip = Flip();
  if (flip & GeometryDrawingOptions::kFLIP_X) v.SetX(-v.X());
  if (flip & GeometryDrawingOptions::kFLIP_Y) v.SetY(-v.Y());
  if (flip & GeometryDrawingOptions::kFLIP_Z) v.SetZ(-v.Z());
}

}  // namespace evd
