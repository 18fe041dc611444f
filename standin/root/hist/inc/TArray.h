// TArray: the abstract base of ROOT's plain numeric arrays (fN elements). TArrayD/F/I hold
// the elements; histograms keep their bin contents and sums of squared weights in them.
#pragma once

#include "Rtypes.h"

class TArray {
 public:
  TArray() = default;
  explicit TArray(Int_t n) : fN(n < 0 ? 0 : n) {}
  TArray(const TArray&) = default;
  TArray& operator=(const TArray&) = default;
  virtual ~TArray() = default;

  /// Number of elements.
  Int_t GetSize() const { return fN; }
  /// Resizes to `n` elements, keeping the first min(n, old size) and zeroing new ones.
  virtual void Set(Int_t n) = 0;
  /// Element `i` as a double (0 with an error message when out of range).
  virtual Double_t GetAt(Int_t i) const = 0;
  /// Sets element `i` (ignored with an error message when out of range).
  virtual void SetAt(Double_t v, Int_t i) = 0;

  Int_t fN = 0;  ///< number of array elements

 protected:
  /// True when 0 <= i < fN, else prints "Error in <where>: index out of bounds".
  Bool_t BoundsOk(const char* where, Int_t i) const;

  ClassDef(TArray, 1)
};
