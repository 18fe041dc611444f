#include "TGeoMatrix.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Double_t kIdentityRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr Double_t kNullTranslation[3] = {0, 0, 0};
constexpr Double_t kDegToRad = M_PI / 180.0;

// c = a * b for row-major 3x3 matrices (c may alias neither).
void Mul3(const Double_t* a, const Double_t* b, Double_t* c) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
  }
}

TGeoIdentity gIdentityInstance;

}  // namespace

TGeoIdentity* gGeoIdentity = &gIdentityInstance;

Bool_t TGeoMatrix::IsRotation() const {
  const Double_t* r = GetRotationMatrix();
  for (int i = 0; i < 9; ++i) {
    if (r[i] != kIdentityRotation[i]) return kTRUE;
  }
  return kFALSE;
}

Bool_t TGeoMatrix::IsTranslation() const {
  const Double_t* t = GetTranslation();
  return t[0] != 0 || t[1] != 0 || t[2] != 0;
}

void TGeoMatrix::LocalToMaster(const Double_t* local, Double_t* master) const {
  const Double_t* t = GetTranslation();
  const Double_t* r = GetRotationMatrix();
  const Double_t l0 = local[0], l1 = local[1], l2 = local[2];
  for (int i = 0; i < 3; ++i) master[i] = t[i] + r[3 * i] * l0 + r[3 * i + 1] * l1 + r[3 * i + 2] * l2;
}

void TGeoMatrix::LocalToMasterVect(const Double_t* local, Double_t* master) const {
  const Double_t* r = GetRotationMatrix();
  const Double_t l0 = local[0], l1 = local[1], l2 = local[2];
  for (int i = 0; i < 3; ++i) master[i] = r[3 * i] * l0 + r[3 * i + 1] * l1 + r[3 * i + 2] * l2;
}

void TGeoMatrix::MasterToLocal(const Double_t* master, Double_t* local) const {
  const Double_t* t = GetTranslation();
  const Double_t* r = GetRotationMatrix();
  const Double_t m0 = master[0] - t[0], m1 = master[1] - t[1], m2 = master[2] - t[2];
  for (int i = 0; i < 3; ++i) local[i] = r[i] * m0 + r[3 + i] * m1 + r[6 + i] * m2;
}

void TGeoMatrix::MasterToLocalVect(const Double_t* master, Double_t* local) const {
  const Double_t* r = GetRotationMatrix();
  const Double_t m0 = master[0], m1 = master[1], m2 = master[2];
  for (int i = 0; i < 3; ++i) local[i] = r[i] * m0 + r[3 + i] * m1 + r[6 + i] * m2;
}

const Double_t* TGeoIdentity::GetTranslation() const { return kNullTranslation; }
const Double_t* TGeoIdentity::GetRotationMatrix() const { return kIdentityRotation; }

const Double_t* TGeoTranslation::GetRotationMatrix() const { return kIdentityRotation; }

void TGeoTranslation::SetTranslation(Double_t dx, Double_t dy, Double_t dz) {
  fTranslation[0] = dx;
  fTranslation[1] = dy;
  fTranslation[2] = dz;
}

// ---------------------------------------------------------------------------

TGeoRotation::TGeoRotation() { std::memcpy(fRotationMatrix, kIdentityRotation, sizeof fRotationMatrix); }

TGeoRotation::TGeoRotation(const char* name, Double_t phi, Double_t theta, Double_t psi) {
  if (name && *name) fName = strdup(name);
  SetAngles(phi, theta, psi);
}

TGeoRotation::TGeoRotation(const TGeoMatrix& other) { SetMatrix(other.GetRotationMatrix()); }

TGeoRotation::TGeoRotation(const TGeoRotation& other) : TGeoMatrix(other) {
  SetMatrix(other.fRotationMatrix);
  if (other.fName) fName = strdup(other.fName);
}

TGeoRotation& TGeoRotation::operator=(const TGeoRotation& other) {
  if (this != &other) {
    SetMatrix(other.fRotationMatrix);
    std::free(fName);
    fName = other.fName ? strdup(other.fName) : nullptr;
  }
  return *this;
}

TGeoRotation::~TGeoRotation() { std::free(fName); }

const Double_t* TGeoRotation::GetTranslation() const { return kNullTranslation; }

const char* TGeoRotation::GetName() const { return fName ? fName : ""; }

void TGeoRotation::SetAngles(Double_t phi, Double_t theta, Double_t psi) {
  const Double_t sph = std::sin(phi * kDegToRad), cph = std::cos(phi * kDegToRad);
  const Double_t sth = std::sin(theta * kDegToRad), cth = std::cos(theta * kDegToRad);
  const Double_t sps = std::sin(psi * kDegToRad), cps = std::cos(psi * kDegToRad);
  Double_t* r = fRotationMatrix;
  r[0] = cps * cph - cth * sph * sps;
  r[1] = -sps * cph - cth * sph * cps;
  r[2] = sth * sph;
  r[3] = cps * sph + cth * cph * sps;
  r[4] = -sps * sph + cth * cph * cps;
  r[5] = -sth * cph;
  r[6] = sps * sth;
  r[7] = cps * sth;
  r[8] = cth;
}

void TGeoRotation::SetMatrix(const Double_t* rot) { std::memcpy(fRotationMatrix, rot, sizeof fRotationMatrix); }

void TGeoRotation::MultiplyLeftBy(const Double_t* m) {
  Double_t out[9];
  Mul3(m, fRotationMatrix, out);
  std::memcpy(fRotationMatrix, out, sizeof out);
}

void TGeoRotation::RotateX(Double_t angle) {
  const Double_t c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
  const Double_t m[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  MultiplyLeftBy(m);
}

void TGeoRotation::RotateY(Double_t angle) {
  const Double_t c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
  const Double_t m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  MultiplyLeftBy(m);
}

void TGeoRotation::RotateZ(Double_t angle) {
  const Double_t c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
  const Double_t m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  MultiplyLeftBy(m);
}

TGeoRotation TGeoRotation::Inverse() const {
  TGeoRotation inv;
  const Double_t* r = fRotationMatrix;
  const Double_t t[9] = {r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]};
  inv.SetMatrix(t);
  return inv;
}

// ---------------------------------------------------------------------------

TGeoCombiTrans::TGeoCombiTrans() : fTranslation{0, 0, 0} {
  std::memcpy(fRotationMatrix, kIdentityRotation, sizeof fRotationMatrix);
}

TGeoCombiTrans::TGeoCombiTrans(const TGeoTranslation& tr, const TGeoRotation& rot) {
  std::memcpy(fTranslation, tr.GetTranslation(), sizeof fTranslation);
  std::memcpy(fRotationMatrix, rot.GetRotationMatrix(), sizeof fRotationMatrix);
}

TGeoCombiTrans::TGeoCombiTrans(Double_t dx, Double_t dy, Double_t dz, TGeoRotation* rot)
    : fTranslation{dx, dy, dz} {
  std::memcpy(fRotationMatrix, rot ? rot->GetRotationMatrix() : kIdentityRotation, sizeof fRotationMatrix);
}

// ---------------------------------------------------------------------------

TGeoHMatrix::TGeoHMatrix() : fTranslation{0, 0, 0} {
  std::memcpy(fRotationMatrix, kIdentityRotation, sizeof fRotationMatrix);
}

TGeoHMatrix::TGeoHMatrix(const TGeoMatrix& other) { *this = other; }

TGeoHMatrix& TGeoHMatrix::operator=(const TGeoMatrix& other) {
  if (&other != this) {
    std::memcpy(fTranslation, other.GetTranslation(), sizeof fTranslation);
    std::memcpy(fRotationMatrix, other.GetRotationMatrix(), sizeof fRotationMatrix);
  }
  return *this;
}

void TGeoHMatrix::SetTranslation(const Double_t* vect) { std::memcpy(fTranslation, vect, sizeof fTranslation); }

void TGeoHMatrix::SetRotation(const Double_t* matrix) {
  std::memcpy(fRotationMatrix, matrix, sizeof fRotationMatrix);
}

void TGeoHMatrix::Multiply(const TGeoMatrix* right) {
  // (R1,t1)*(R2,t2) = (R1 R2, R1 t2 + t1)
  Double_t t[3];
  LocalToMaster(right->GetTranslation(), t);
  Double_t r[9];
  Mul3(fRotationMatrix, right->GetRotationMatrix(), r);
  std::memcpy(fTranslation, t, sizeof t);
  std::memcpy(fRotationMatrix, r, sizeof r);
}

void TGeoHMatrix::MultiplyLeft(const TGeoMatrix* left) {
  Double_t t[3];
  left->LocalToMaster(fTranslation, t);
  Double_t r[9];
  Mul3(left->GetRotationMatrix(), fRotationMatrix, r);
  std::memcpy(fTranslation, t, sizeof t);
  std::memcpy(fRotationMatrix, r, sizeof r);
}

TGeoHMatrix TGeoHMatrix::operator*(const TGeoMatrix& right) const {
  TGeoHMatrix out(*this);
  out.Multiply(&right);
  return out;
}

TGeoHMatrix TGeoHMatrix::Inverse() const {
  TGeoHMatrix inv;
  const Double_t* r = fRotationMatrix;
  const Double_t rt[9] = {r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]};
  inv.SetRotation(rt);
  Double_t t[3];
  MasterToLocal(kNullTranslation, t);  // -R^T t
  inv.SetTranslation(t);
  return inv;
}
