// TVectorT<Element>: a dense vector (TVectorD = TVectorT<Double_t>). Index errors print a
// ROOT-style error and give NaN; they never abort.
#pragma once

#include <vector>

#include "TMatrixT.h"

template <class Element>
class TVectorT : public TObject {
 public:
  enum EStatusBits { kStatus = BIT(14) };

  TVectorT() = default;
  /// n zeros.
  explicit TVectorT(Int_t n);
  /// n values from `elements`.
  TVectorT(Int_t n, const Element* elements);
  TVectorT(const TVectorT&) = default;
  TVectorT(TVectorT&&) noexcept = default;
  TVectorT& operator=(const TVectorT&) = default;
  TVectorT& operator=(TVectorT&&) noexcept = default;
  ~TVectorT() override = default;

  Element operator()(Int_t i) const {
    if (i >= 0 && i < fNrows) return fElements[static_cast<size_t>(i)];
    return ROOT::Internal::BadMatrixIndex<Element>("TVectorT::operator()", i, 0, fNrows - 1);
  }
  Element& operator()(Int_t i) {
    if (i >= 0 && i < fNrows) return fElements[static_cast<size_t>(i)];
    return ROOT::Internal::BadMatrixIndex<Element>("TVectorT::operator()", i, 0, fNrows - 1);
  }
  Element operator[](Int_t i) const { return (*this)(i); }
  Element& operator[](Int_t i) { return (*this)(i); }

  Int_t GetNrows() const { return fNrows; }
  Int_t GetNoElements() const { return fNrows; }
  Int_t GetLwb() const { return fRowLwb; }
  Int_t GetUpb() const { return fNrows + fRowLwb - 1; }
  const Element* GetMatrixArray() const { return fElements.data(); }
  Element* GetMatrixArray() { return fElements.data(); }
  Bool_t IsValid() const { return !TestBit(kStatus); }
  void Invalidate() { SetBit(kStatus); }

  TVectorT& Zero();
  /// Changes the length, keeping the first values and zeroing new ones.
  TVectorT& ResizeTo(Int_t n);
  TVectorT& SetElements(const Element* elements);
  /// Sum of squares.
  Element Norm2Sqr() const;
  /// Largest absolute value.
  Element NormInf() const;

  TVectorT& operator+=(const TVectorT& v);
  TVectorT& operator-=(const TVectorT& v);
  TVectorT& operator*=(Element val);
  /// this = a·this (a must have GetNrows() columns).
  TVectorT& operator*=(const TMatrixT<Element>& a);

  void Print(Option_t* option = "") const override;
  TObject* Clone(const char* newname = "") const override;

  static TClass* Class() { return ROOT::Internal::TemplateClassOf<TVectorT, Element>("TVectorT", 4); }
  TClass* IsA() const override { return Class(); }

 private:
  template <class>
  friend struct ::ROOT::IO::Access;

  Int_t fNrows = 0;                ///< number of elements
  Int_t fRowLwb = 0;               ///< lower bound of the index
  std::vector<Element> fElements;  ///< [fNrows] elements
};

/// a·v (an invalid zero vector with an error when the shapes do not fit).
template <class Element>
TVectorT<Element> operator*(const TMatrixT<Element>& a, const TVectorT<Element>& v);
/// Scalar product.
template <class Element>
Element operator*(const TVectorT<Element>& a, const TVectorT<Element>& b);
template <class Element>
TVectorT<Element> operator+(const TVectorT<Element>& a, const TVectorT<Element>& b);
template <class Element>
TVectorT<Element> operator-(const TVectorT<Element>& a, const TVectorT<Element>& b);
template <class Element>
TVectorT<Element> operator*(Element val, const TVectorT<Element>& a);

extern template class TVectorT<Double_t>;
extern template TVectorT<Double_t> operator*(const TMatrixT<Double_t>&, const TVectorT<Double_t>&);
extern template Double_t operator*(const TVectorT<Double_t>&, const TVectorT<Double_t>&);
extern template TVectorT<Double_t> operator+(const TVectorT<Double_t>&, const TVectorT<Double_t>&);
extern template TVectorT<Double_t> operator-(const TVectorT<Double_t>&, const TVectorT<Double_t>&);
extern template TVectorT<Double_t> operator*(Double_t, const TVectorT<Double_t>&);

typedef TVectorT<Double_t> TVectorD;
