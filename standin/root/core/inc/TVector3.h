// TVector3: a 3-vector of doubles (x, y, z). A plain final value class: no virtual functions,
// no allocation, every operation inline; the I/O layer writes ROOT's TObject header for it.
#pragma once

#include <cmath>

#include "Rtypes.h"

namespace ROOT {
namespace Internal {
/// Reports a bad component index ("Error in <TVector3::operator()(i)>: bad index (i) ...").
void ReportBadVectorIndex(const char* cls, Int_t i, const char* returning);
}  // namespace Internal
}  // namespace ROOT

class TVector3 final {
 public:
  constexpr TVector3() = default;
  constexpr TVector3(Double_t x, Double_t y, Double_t z) : fX(x), fY(y), fZ(z) {}
  /// From x[0], x[1], x[2].
  explicit TVector3(const Double_t* x) : fX(x[0]), fY(x[1]), fZ(x[2]) {}
  explicit TVector3(const Float_t* x) : fX(x[0]), fY(x[1]), fZ(x[2]) {}

  constexpr Double_t X() const { return fX; }
  constexpr Double_t Y() const { return fY; }
  constexpr Double_t Z() const { return fZ; }
  constexpr Double_t x() const { return fX; }
  constexpr Double_t y() const { return fY; }
  constexpr Double_t z() const { return fZ; }
  constexpr Double_t Px() const { return fX; }
  constexpr Double_t Py() const { return fY; }
  constexpr Double_t Pz() const { return fZ; }

  /// Component 0, 1 or 2; any other index prints an error and gives 0.
  Double_t operator()(int i) const {
    switch (i) {
      case 0: return fX;
      case 1: return fY;
      case 2: return fZ;
      default: ROOT::Internal::ReportBadVectorIndex("TVector3", i, "0"); return 0.;
    }
  }
  Double_t operator[](int i) const { return operator()(i); }
  /// Component 0, 1 or 2; any other index prints an error and gives x.
  Double_t& operator()(int i) {
    switch (i) {
      case 0: return fX;
      case 1: return fY;
      case 2: return fZ;
      default: ROOT::Internal::ReportBadVectorIndex("TVector3", i, "&fX"); return fX;
    }
  }
  Double_t& operator[](int i) { return operator()(i); }

  void SetX(Double_t x) { fX = x; }
  void SetY(Double_t y) { fY = y; }
  void SetZ(Double_t z) { fZ = z; }
  void SetXYZ(Double_t x, Double_t y, Double_t z) { fX = x; fY = y; fZ = z; }
  void GetXYZ(Double_t* carray) const { carray[0] = fX; carray[1] = fY; carray[2] = fZ; }
  void GetXYZ(Float_t* carray) const {
    carray[0] = static_cast<Float_t>(fX);
    carray[1] = static_cast<Float_t>(fY);
    carray[2] = static_cast<Float_t>(fZ);
  }

  TVector3& operator+=(const TVector3& p) { fX += p.fX; fY += p.fY; fZ += p.fZ; return *this; }
  TVector3& operator-=(const TVector3& p) { fX -= p.fX; fY -= p.fY; fZ -= p.fZ; return *this; }
  TVector3& operator*=(Double_t a) { fX *= a; fY *= a; fZ *= a; return *this; }
  constexpr TVector3 operator-() const { return TVector3(-fX, -fY, -fZ); }
  /// Exact componentwise comparison.
  constexpr bool operator==(const TVector3& v) const { return fX == v.fX && fY == v.fY && fZ == v.fZ; }
  constexpr bool operator!=(const TVector3& v) const { return !(*this == v); }

  constexpr Double_t Dot(const TVector3& p) const { return fX * p.fX + fY * p.fY + fZ * p.fZ; }
  constexpr TVector3 Cross(const TVector3& p) const {
    return TVector3(fY * p.fZ - p.fY * fZ, fZ * p.fX - p.fZ * fX, fX * p.fY - p.fX * fY);
  }
  constexpr Double_t Mag2() const { return fX * fX + fY * fY + fZ * fZ; }
  Double_t Mag() const { return std::sqrt(Mag2()); }
  constexpr Double_t Perp2() const { return fX * fX + fY * fY; }
  Double_t Perp() const { return std::sqrt(Perp2()); }
  Double_t Pt() const { return Perp(); }
  /// Transverse component squared with respect to the direction of `p` (|this|² when p = 0).
  Double_t Perp2(const TVector3& p) const {
    const Double_t tot = p.Mag2();
    const Double_t ss = Dot(p);
    Double_t per = Mag2();
    if (tot > 0.0) per -= ss * ss / tot;
    return per < 0 ? 0 : per;
  }
  Double_t Perp(const TVector3& p) const { return std::sqrt(Perp2(p)); }
  /// Azimuth in (−π, π]; 0 when x = y = 0.
  Double_t Phi() const { return fX == 0.0 && fY == 0.0 ? 0.0 : std::atan2(fY, fX); }
  /// Polar angle in [0, π]; 0 for the zero vector.
  Double_t Theta() const { return fX == 0.0 && fY == 0.0 && fZ == 0.0 ? 0.0 : std::atan2(Perp(), fZ); }
  /// cos(Theta()); 1 for the zero vector.
  Double_t CosTheta() const {
    const Double_t ptot = Mag();
    return ptot == 0.0 ? 1.0 : fZ / ptot;
  }
  /// Pseudorapidity −ln tan(θ/2); ±1e10 along the z axis (0 for the zero vector).
  Double_t PseudoRapidity() const {
    const Double_t cosTheta = CosTheta();
    if (cosTheta * cosTheta < 1) return -0.5 * std::log((1.0 - cosTheta) / (1.0 + cosTheta));
    if (fZ == 0) return 0;
    return fZ > 0 ? 10e10 : -10e10;
  }
  Double_t Eta() const { return PseudoRapidity(); }
  /// The unit vector along this one; the zero vector stays zero.
  TVector3 Unit() const {
    const Double_t tot2 = Mag2();
    const Double_t tot = tot2 > 0 ? 1.0 / std::sqrt(tot2) : 1.0;
    return TVector3(fX * tot, fY * tot, fZ * tot);
  }
  /// A vector orthogonal to this one.
  TVector3 Orthogonal() const {
    const Double_t x = fX < 0.0 ? -fX : fX;
    const Double_t y = fY < 0.0 ? -fY : fY;
    const Double_t z = fZ < 0.0 ? -fZ : fZ;
    if (x < y) return x < z ? TVector3(0, fZ, -fY) : TVector3(fY, -fX, 0);
    return y < z ? TVector3(-fZ, 0, fX) : TVector3(fY, -fX, 0);
  }
  /// Angle to `q` in [0, π]; 0 when either vector is zero.
  Double_t Angle(const TVector3& q) const {
    const Double_t ptot2 = Mag2() * q.Mag2();
    if (ptot2 <= 0) return 0.0;
    Double_t arg = Dot(q) / std::sqrt(ptot2);
    if (arg > 1.0) arg = 1.0;
    if (arg < -1.0) arg = -1.0;
    return std::acos(arg);
  }
  /// Keeps θ and φ, sets the length (a zero vector stays zero, with a warning as ROOT).
  void SetMag(Double_t mag) {
    const Double_t factor = Mag();
    if (factor == 0) return;
    const Double_t f = mag / factor;
    fX *= f; fY *= f; fZ *= f;
  }
  void SetMagThetaPhi(Double_t mag, Double_t theta, Double_t phi) {
    const Double_t amag = std::abs(mag);
    fX = amag * std::sin(theta) * std::cos(phi);
    fY = amag * std::sin(theta) * std::sin(phi);
    fZ = amag * std::cos(theta);
  }
  void SetPtEtaPhi(Double_t pt, Double_t eta, Double_t phi) {
    const Double_t apt = std::abs(pt);
    SetXYZ(apt * std::cos(phi), apt * std::sin(phi), apt / std::tan(2.0 * std::atan(std::exp(-eta))));
  }

  /// Rotations by `angle` (radians) about the x, y and z axes.
  void RotateX(Double_t angle) {
    const Double_t s = std::sin(angle), c = std::cos(angle), yy = fY;
    fY = c * yy - s * fZ;
    fZ = s * yy + c * fZ;
  }
  void RotateY(Double_t angle) {
    const Double_t s = std::sin(angle), c = std::cos(angle), zz = fZ;
    fZ = c * zz - s * fX;
    fX = s * zz + c * fX;
  }
  void RotateZ(Double_t angle) {
    const Double_t s = std::sin(angle), c = std::cos(angle), xx = fX;
    fX = c * xx - s * fY;
    fY = s * xx + c * fY;
  }

  /// Prints "TVector3 A 3D physics vector (x,y,z)=(...) (rho,theta,phi)=(...)" (angles in
  /// degrees) on stdout.
  void Print(Option_t* option = "") const;
  static const char* GetName() { return "TVector3"; }
  static const char* GetTitle() { return "A 3D physics vector"; }

 private:
  Double_t fX = 0.0;
  Double_t fY = 0.0;
  Double_t fZ = 0.0;

  ClassDefNV(TVector3, 3)
};

constexpr TVector3 operator+(const TVector3& a, const TVector3& b) {
  return TVector3(a.X() + b.X(), a.Y() + b.Y(), a.Z() + b.Z());
}
constexpr TVector3 operator-(const TVector3& a, const TVector3& b) {
  return TVector3(a.X() - b.X(), a.Y() - b.Y(), a.Z() - b.Z());
}
/// Scalar product.
constexpr Double_t operator*(const TVector3& a, const TVector3& b) { return a.Dot(b); }
constexpr TVector3 operator*(const TVector3& p, Double_t a) { return TVector3(a * p.X(), a * p.Y(), a * p.Z()); }
constexpr TVector3 operator*(Double_t a, const TVector3& p) { return TVector3(a * p.X(), a * p.Y(), a * p.Z()); }
