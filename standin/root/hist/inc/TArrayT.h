// TArrayT<T>: the element storage shared by TArrayD, TArrayF and TArrayI. The public fArray
// (fN elements, owned; nullptr when empty) is ROOT's member, accessed directly by histograms.
#pragma once

#include <algorithm>
#include <cstring>

#include "TArray.h"

template <class T>
class TArrayT : public TArray {
 public:
  TArrayT() = default;
  /// `n` zeroed elements.
  explicit TArrayT(Int_t n) : TArray(n) { Allocate(); }
  /// A copy of `n` elements of `array`.
  TArrayT(Int_t n, const T* array) : TArray(n) {
    Allocate();
    if (fN && array) std::memcpy(fArray, array, sizeof(T) * static_cast<size_t>(fN));
  }
  TArrayT(const TArrayT& other) : TArray(other.fN) {
    Allocate();
    if (fN) std::memcpy(fArray, other.fArray, sizeof(T) * static_cast<size_t>(fN));
  }
  TArrayT(TArrayT&& other) noexcept : TArray(other.fN), fArray(other.fArray) {
    other.fArray = nullptr;
    other.fN = 0;
  }
  TArrayT& operator=(const TArrayT& other) {
    if (this != &other) {
      if (fN != other.fN) {
        delete[] fArray;
        fN = other.fN;
        fArray = nullptr;
        Allocate();
      }
      if (fN) std::memcpy(fArray, other.fArray, sizeof(T) * static_cast<size_t>(fN));
    }
    return *this;
  }
  TArrayT& operator=(TArrayT&& other) noexcept {
    if (this != &other) {
      delete[] fArray;
      fN = other.fN;
      fArray = other.fArray;
      other.fArray = nullptr;
      other.fN = 0;
    }
    return *this;
  }
  ~TArrayT() override { delete[] fArray; }

  /// Resizes to `n` elements (n < 0 is taken as 0); keeps the common prefix, zeroes the rest.
  void Set(Int_t n) override {
    if (n < 0) n = 0;
    if (n == fN) return;
    T* old = fArray;
    const Int_t keep = std::min(n, fN);
    fN = n;
    fArray = nullptr;
    Allocate();
    if (keep > 0) std::memcpy(fArray, old, sizeof(T) * static_cast<size_t>(keep));
    delete[] old;
  }
  /// Resizes to `n` and copies `n` elements of `array`.
  void Set(Int_t n, const T* array) {
    Set(n);
    if (fN && array) std::memcpy(fArray, array, sizeof(T) * static_cast<size_t>(fN));
  }
  /// Zeroes every element.
  void Reset() {
    if (fN) std::memset(fArray, 0, sizeof(T) * static_cast<size_t>(fN));
  }
  /// Sets every element to `value`.
  void Reset(T value) { std::fill(fArray, fArray + fN, value); }
  Double_t GetAt(Int_t i) const override { return BoundsOk("TArray::At", i) ? static_cast<Double_t>(fArray[i]) : 0; }
  void SetAt(Double_t v, Int_t i) override {
    if (BoundsOk("TArray::AddAt", i)) fArray[i] = static_cast<T>(v);
  }
  /// Element `i`; 0 with an error message when out of range.
  T At(Int_t i) const { return BoundsOk("TArray::At", i) ? fArray[i] : T(0); }
  T& operator[](Int_t i) { return fArray[i]; }
  T operator[](Int_t i) const { return fArray[i]; }
  /// The elements (nullptr when empty).
  const T* GetArray() const { return fArray; }
  T* GetArray() { return fArray; }
  /// Sum of all elements.
  Double_t GetSum() const {
    Double_t s = 0;
    for (Int_t i = 0; i < fN; ++i) s += fArray[i];
    return s;
  }

  T* fArray = nullptr;  ///<[fN] array of fN elements

 private:
  void Allocate() {
    if (fN > 0) fArray = new T[static_cast<size_t>(fN)]();
  }
};
