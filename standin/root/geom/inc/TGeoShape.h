// TGeoShape: interface of the solids of the geometry. Only boxes (TGeoBBox) exist here; the
// GDML importer rejects every other solid. Lengths are in cm.
#pragma once

#include "TNamed.h"

class TGeoShape : public TNamed {
 public:
  ~TGeoShape() override = default;

  /// A length larger than any distance in a geometry (1e30).
  static constexpr Double_t Big() { return 1.e30; }
  /// Distance below which two surfaces count as one (1e-10 cm).
  static constexpr Double_t Tolerance() { return 1.e-10; }

  /// Range of the shape along local axis 1, 2 or 3 (x, y, z): lo and hi; returns hi - lo,
  /// 0 (and lo = hi = 0) for any other axis.
  virtual Double_t GetAxisRange(Int_t iaxis, Double_t& lo, Double_t& hi) const = 0;
  /// Volume in cm3.
  virtual Double_t Capacity() const = 0;
  /// True when the local point lies inside or on the surface.
  virtual Bool_t Contains(const Double_t* point) const = 0;
  /// Distance from an inside local point along the unit direction to the surface (0 when
  /// already outside).
  virtual Double_t DistFromInside(const Double_t* point, const Double_t* dir, Int_t iact = 1,
                                  Double_t step = Big(), Double_t* safe = nullptr) const = 0;
  /// Distance from an outside local point along the unit direction to the surface, Big()
  /// when the ray misses.
  virtual Double_t DistFromOutside(const Double_t* point, const Double_t* dir, Int_t iact = 1,
                                   Double_t step = Big(), Double_t* safe = nullptr) const = 0;
  /// Unit normal of the surface nearest the point, oriented along dir (dot product >= 0).
  virtual void ComputeNormal(const Double_t* point, const Double_t* dir, Double_t* norm) const = 0;

 protected:
  TGeoShape() = default;
  explicit TGeoShape(const char* name) : TNamed(name, "") {}

  ClassDefOverride(TGeoShape, 1)
};
