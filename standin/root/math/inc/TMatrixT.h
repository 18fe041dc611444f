// TMatrixT<Element>: a dense row-major matrix (TMatrixD = TMatrixT<Double_t>). Index errors
// and incompatible shapes print ROOT-style errors and never abort: a bad index reads NaN and
// writes go to a scratch element; a failed operation marks the result invalid.
#pragma once

#include <utility>
#include <vector>

#include "TMatrixTBase.h"

template <class Element>
class TVectorT;

namespace ROOT {
namespace Internal {
/// Reports an index outside the matrix and returns a scratch element holding NaN.
template <class Element>
Element& BadMatrixIndex(const char* where, Int_t i, Int_t lwb, Int_t upb);
}  // namespace Internal
}  // namespace ROOT

/// One row of a matrix, as returned by operator[] (m[i][j]).
template <class Element, class Pointer>
class TMatrixTRowRef {
 public:
  TMatrixTRowRef(Pointer row, Int_t ncols, Int_t rowIndex) : fRow(row), fNcols(ncols), fRowIndex(rowIndex) {}
  using Reference = decltype(*std::declval<Pointer>());
  /// Element j of the row; out of range: error message and NaN.
  Reference operator[](Int_t j) const {
    if (fRow && j >= 0 && j < fNcols) return fRow[j];
    return ROOT::Internal::BadMatrixIndex<Element>("TMatrixTRow::operator[]", j, 0, fNcols - 1);
  }
  Reference operator()(Int_t j) const { return (*this)[j]; }
  Int_t GetRowIndex() const { return fRowIndex; }

 private:
  Pointer fRow;
  Int_t fNcols;
  Int_t fRowIndex;
};

template <class Element>
class TMatrixT : public TMatrixTBase<Element> {
 public:
  enum EMatrixCreatorsOp1 { kZero, kUnit, kTransposed, kInverted, kAtA };
  enum EMatrixCreatorsOp2 { kMult, kTransposeMult, kInvMult, kMultTranspose, kPlus, kMinus };

  TMatrixT() = default;
  /// An nrows × ncols matrix of zeros.
  TMatrixT(Int_t nrows, Int_t ncols);
  /// Elements from `data`, row by row; option "F" reads them column by column.
  TMatrixT(Int_t nrows, Int_t ncols, const Element* data, Option_t* option = "");
  /// kZero/kUnit: the prototype's shape; kTransposed; kInverted (invalid and NaN when singular);
  /// kAtA = prototypeᵀ·prototype.
  TMatrixT(EMatrixCreatorsOp1 op, const TMatrixT& prototype);
  /// a·b, aᵀ·b, a·bᵀ, a⁻¹·b, a + b or a − b.
  TMatrixT(const TMatrixT& a, EMatrixCreatorsOp2 op, const TMatrixT& b);
  TMatrixT(const TMatrixT&) = default;
  TMatrixT(TMatrixT&&) noexcept = default;
  TMatrixT& operator=(const TMatrixT&) = default;
  TMatrixT& operator=(TMatrixT&&) noexcept = default;
  ~TMatrixT() override = default;

  /// Element (i, j); out of range: error message and NaN.
  Element operator()(Int_t i, Int_t j) const {
    if (InRange(i, j)) return fElements[static_cast<size_t>(i) * this->fNcols + j];
    return BadIndex(i, j);
  }
  Element& operator()(Int_t i, Int_t j) {
    if (InRange(i, j)) return fElements[static_cast<size_t>(i) * this->fNcols + j];
    return BadIndex(i, j);
  }
  TMatrixTRowRef<Element, const Element*> operator[](Int_t i) const { return {RowPointer(i), this->fNcols, i}; }
  TMatrixTRowRef<Element, Element*> operator[](Int_t i) { return {RowPointer(i), this->fNcols, i}; }

  /// The elements, row-major.
  const Element* GetMatrixArray() const { return fElements.data(); }
  Element* GetMatrixArray() { return fElements.data(); }
  /// Copies GetNoElements() values from `data` (row-major, or column-major with option "F").
  TMatrixT& SetMatrixArray(const Element* data, Option_t* option = "");
  /// Changes the shape, keeping the overlapping elements and zeroing new ones.
  TMatrixT& ResizeTo(Int_t nrows, Int_t ncols);
  TMatrixT& ResizeTo(const TMatrixT& m) { return ResizeTo(m.GetNrows(), m.GetNcols()); }

  TMatrixT& Zero();
  /// The identity (ones on the diagonal of a possibly non-square matrix).
  TMatrixT& UnitMatrix();
  /// Transposes in place.
  TMatrixT& T() { return Transpose(TMatrixT(*this)); }
  /// Becomes the transpose of `source` (reshaping as needed).
  TMatrixT& Transpose(const TMatrixT& source);
  /// Inverts in place by LU decomposition; `det` receives the determinant. A singular
  /// matrix reports an error, becomes all NaN and invalid, and *det = 0.
  TMatrixT& Invert(Double_t* det = nullptr);
  TMatrixT& InvertFast(Double_t* det = nullptr) { return Invert(det); }
  /// The determinant (0 for a singular or non-square matrix).
  Double_t Determinant() const;

  TMatrixT& operator*=(Element val);
  /// this = this·source.
  TMatrixT& operator*=(const TMatrixT& source);
  TMatrixT& operator+=(const TMatrixT& source);
  TMatrixT& operator-=(const TMatrixT& source);
  TMatrixT& operator+=(Element val);
  TMatrixT& operator-=(Element val);

  /// Largest absolute element.
  Element Max() const;
  Element Min() const;
  /// Sum of squared elements.
  Element E2Norm() const;

  /// Prints the matrix as ROOT does (5 columns per sheet, " %11.4g").
  void Print(Option_t* option = "") const override;
  TObject* Clone(const char* newname = "") const override;
  void Clear(Option_t* = "") override { fElements.clear(); this->fNrows = this->fNcols = this->fNelems = 0; }

  static TClass* Class() {
    TMatrixTBase<Element>::Class();  // the base must be known for InheritsFrom
    return ROOT::Internal::TemplateClassOf<TMatrixT, Element>("TMatrixT", 4);
  }
  TClass* IsA() const override { return Class(); }

 private:
  template <class>
  friend struct ::ROOT::IO::Access;

  bool InRange(Int_t i, Int_t j) const { return i >= 0 && i < this->fNrows && j >= 0 && j < this->fNcols; }
  Element& BadIndex(Int_t i, Int_t j) const;
  Element* RowPointer(Int_t i) {
    return i >= 0 && i < this->fNrows ? fElements.data() + static_cast<size_t>(i) * this->fNcols : nullptr;
  }
  const Element* RowPointer(Int_t i) const {
    return i >= 0 && i < this->fNrows ? fElements.data() + static_cast<size_t>(i) * this->fNcols : nullptr;
  }
  void Allocate(Int_t nrows, Int_t ncols);

  std::vector<Element> fElements;  ///< [fNelems] elements, row-major
};

/// a·b (an invalid zero matrix with an error when the shapes do not fit).
template <class Element>
TMatrixT<Element> operator*(const TMatrixT<Element>& a, const TMatrixT<Element>& b);
template <class Element>
TMatrixT<Element> operator+(const TMatrixT<Element>& a, const TMatrixT<Element>& b);
template <class Element>
TMatrixT<Element> operator-(const TMatrixT<Element>& a, const TMatrixT<Element>& b);
template <class Element>
TMatrixT<Element> operator*(Element val, const TMatrixT<Element>& a);
template <class Element>
TMatrixT<Element> operator*(const TMatrixT<Element>& a, Element val) {
  return val * a;
}
/// Exact elementwise comparison of equally shaped matrices.
template <class Element>
bool operator==(const TMatrixT<Element>& a, const TMatrixT<Element>& b);

extern template class TMatrixT<Double_t>;
extern template TMatrixT<Double_t> operator*(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
extern template TMatrixT<Double_t> operator+(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
extern template TMatrixT<Double_t> operator-(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
extern template TMatrixT<Double_t> operator*(Double_t, const TMatrixT<Double_t>&);
extern template bool operator==(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
extern template Double_t& ROOT::Internal::BadMatrixIndex<Double_t>(const char*, Int_t, Int_t, Int_t);

typedef TMatrixT<Double_t> TMatrixD;
