// TLorentzVector: a 4-vector (px, py, pz, E) or (x, y, z, t) with metric (+,−,−,−) on (t, x).
// A plain final value class like TVector3 (members fP, fE as ROOT's).
#pragma once

#include <algorithm>
#include <cmath>

#include "Rtypes.h"
#include "TVector3.h"

class TLorentzVector final {
 public:
  enum { kX = 0, kY = 1, kZ = 2, kT = 3, kNUM_COORDINATES = 4, kSIZE = kNUM_COORDINATES };

  constexpr TLorentzVector() = default;
  constexpr TLorentzVector(Double_t x, Double_t y, Double_t z, Double_t t) : fP(x, y, z), fE(t) {}
  constexpr TLorentzVector(const TVector3& p, Double_t e) : fP(p), fE(e) {}
  /// From x[0..3] = (x, y, z, t).
  explicit TLorentzVector(const Double_t* x) : fP(x), fE(x[3]) {}
  explicit TLorentzVector(const Float_t* x) : fP(x), fE(x[3]) {}

  constexpr Double_t X() const { return fP.X(); }
  constexpr Double_t Y() const { return fP.Y(); }
  constexpr Double_t Z() const { return fP.Z(); }
  constexpr Double_t T() const { return fE; }
  constexpr Double_t Px() const { return fP.X(); }
  constexpr Double_t Py() const { return fP.Y(); }
  constexpr Double_t Pz() const { return fP.Z(); }
  constexpr Double_t E() const { return fE; }
  constexpr Double_t Energy() const { return fE; }
  constexpr TVector3 Vect() const { return fP; }

  /// Component 0..3 (x, y, z, t); any other index prints an error and gives 0.
  Double_t operator()(int i) const {
    if (i == kT) return fE;
    if (i >= 0 && i < 3) return fP(i);
    ROOT::Internal::ReportBadVectorIndex("TLorentzVector", i, "0");
    return 0.;
  }
  Double_t operator[](int i) const { return operator()(i); }
  Double_t& operator()(int i) {
    if (i == kT) return fE;
    if (i >= 0 && i < 3) return fP(i);
    ROOT::Internal::ReportBadVectorIndex("TLorentzVector", i, "&fE");
    return fE;
  }
  Double_t& operator[](int i) { return operator()(i); }

  void SetX(Double_t a) { fP.SetX(a); }
  void SetY(Double_t a) { fP.SetY(a); }
  void SetZ(Double_t a) { fP.SetZ(a); }
  void SetT(Double_t a) { fE = a; }
  void SetPx(Double_t a) { fP.SetX(a); }
  void SetPy(Double_t a) { fP.SetY(a); }
  void SetPz(Double_t a) { fP.SetZ(a); }
  void SetE(Double_t a) { fE = a; }
  void SetVect(const TVector3& p) { fP = p; }
  void SetXYZT(Double_t x, Double_t y, Double_t z, Double_t t) { fP.SetXYZ(x, y, z); fE = t; }
  void SetPxPyPzE(Double_t px, Double_t py, Double_t pz, Double_t e) { SetXYZT(px, py, pz, e); }
  /// Sets the momentum and the energy sqrt(p² + m²).
  void SetXYZM(Double_t x, Double_t y, Double_t z, Double_t m) {
    fP.SetXYZ(x, y, z);
    fE = m >= 0 ? std::sqrt(x * x + y * y + z * z + m * m) : std::sqrt(std::max(x * x + y * y + z * z - m * m, 0.0));
  }
  void SetVectM(const TVector3& p, Double_t m) { SetXYZM(p.X(), p.Y(), p.Z(), m); }
  void GetXYZT(Double_t* carray) const { fP.GetXYZ(carray); carray[3] = fE; }

  Double_t P() const { return fP.Mag(); }
  Double_t Pt() const { return fP.Perp(); }
  Double_t Perp() const { return fP.Perp(); }
  constexpr Double_t Perp2() const { return fP.Perp2(); }
  Double_t Theta() const { return fP.Theta(); }
  Double_t Phi() const { return fP.Phi(); }
  Double_t CosTheta() const { return fP.CosTheta(); }
  Double_t Eta() const { return fP.PseudoRapidity(); }
  Double_t PseudoRapidity() const { return fP.PseudoRapidity(); }
  /// ½ ln((E + pz)/(E − pz)).
  Double_t Rapidity() const { return 0.5 * std::log((fE + fP.Z()) / (fE - fP.Z())); }
  /// Angle between the momentum and `v`.
  Double_t Angle(const TVector3& v) const { return fP.Angle(v); }
  /// Invariant mass squared t² − |p|².
  constexpr Double_t Mag2() const { return fE * fE - fP.Mag2(); }
  constexpr Double_t M2() const { return Mag2(); }
  /// Invariant mass; −√(−m²) for space-like vectors (m² < 0).
  Double_t Mag() const {
    const Double_t mm = Mag2();
    return mm < 0.0 ? -std::sqrt(-mm) : std::sqrt(mm);
  }
  Double_t M() const { return Mag(); }
  /// Transverse mass √(E² − pz²) with the same sign convention as Mag().
  Double_t Mt() const {
    const Double_t mm = fE * fE - fP.Z() * fP.Z();
    return mm < 0.0 ? -std::sqrt(-mm) : std::sqrt(mm);
  }
  /// |p|/E.
  Double_t Beta() const { return fP.Mag() / fE; }
  /// 1/√(1 − β²).
  Double_t Gamma() const {
    const Double_t b = Beta();
    return 1.0 / std::sqrt(1 - b * b);
  }
  /// The velocity p/E of the frame at rest with this vector.
  TVector3 BoostVector() const { return TVector3(fP.X() / fE, fP.Y() / fE, fP.Z() / fE); }
  /// Boosts by the velocity (bx, by, bz).
  void Boost(Double_t bx, Double_t by, Double_t bz) {
    const Double_t b2 = bx * bx + by * by + bz * bz;
    const Double_t gamma = 1.0 / std::sqrt(1.0 - b2);
    const Double_t bp = bx * X() + by * Y() + bz * Z();
    const Double_t gamma2 = b2 > 0 ? (gamma - 1.0) / b2 : 0.0;
    fP.SetXYZ(X() + gamma2 * bp * bx + gamma * bx * T(), Y() + gamma2 * bp * by + gamma * by * T(),
              Z() + gamma2 * bp * bz + gamma * bz * T());
    fE = gamma * (T() + bp);
  }
  void Boost(const TVector3& b) { Boost(b.X(), b.Y(), b.Z()); }

  /// Minkowski product t·t' − p·p'.
  constexpr Double_t Dot(const TLorentzVector& q) const { return fE * q.fE - fP.Dot(q.fP); }

  TLorentzVector& operator+=(const TLorentzVector& q) { fP += q.fP; fE += q.fE; return *this; }
  TLorentzVector& operator-=(const TLorentzVector& q) { fP -= q.fP; fE -= q.fE; return *this; }
  TLorentzVector& operator*=(Double_t a) { fP *= a; fE *= a; return *this; }
  constexpr TLorentzVector operator-() const { return TLorentzVector(-fP, -fE); }
  constexpr TLorentzVector operator+(const TLorentzVector& q) const { return TLorentzVector(fP + q.fP, fE + q.fE); }
  constexpr TLorentzVector operator-(const TLorentzVector& q) const { return TLorentzVector(fP - q.fP, fE - q.fE); }
  constexpr TLorentzVector operator*(Double_t a) const { return TLorentzVector(a * fP, a * fE); }
  /// Minkowski product.
  constexpr Double_t operator*(const TLorentzVector& q) const { return Dot(q); }
  constexpr bool operator==(const TLorentzVector& q) const { return fP == q.fP && fE == q.fE; }
  constexpr bool operator!=(const TLorentzVector& q) const { return !(*this == q); }

  /// Prints "(x,y,z,t)=(...) (P,eta,phi,E)=(...)" on stdout.
  void Print(Option_t* option = "") const;
  static const char* GetName() { return "TLorentzVector"; }
  static const char* GetTitle() { return "A four vector with (-,-,-,+) metric"; }

 private:
  TVector3 fP;      ///< 3-vector component
  Double_t fE = 0;  ///< time or energy component

  ClassDefNV(TLorentzVector, 4)
};

constexpr TLorentzVector operator*(Double_t a, const TLorentzVector& p) { return p * a; }
