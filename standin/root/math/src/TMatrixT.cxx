#include "TMatrixT.h"

#include <Eigen/Core>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "TDecompLU.h"
#include "TVectorT.h"

ClassImp(TMatrixTBase<Double_t>)
ClassImp(TMatrixT<Double_t>)
ClassImp(TVectorT<Double_t>)

namespace {

template <class Element>
using RowMajor = Eigen::Matrix<Element, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
template <class Element>
Eigen::Map<RowMajor<Element>> View(TMatrixT<Element>& m) {
  return {m.GetMatrixArray(), m.GetNrows(), m.GetNcols()};
}
template <class Element>
Eigen::Map<const RowMajor<Element>> View(const TMatrixT<Element>& m) {
  return {m.GetMatrixArray(), m.GetNrows(), m.GetNcols()};
}

bool ColumnMajorOption(Option_t* option) {
  return option && (std::strchr(option, 'F') || std::strchr(option, 'f'));
}

}  // namespace

template <class Element>
Element& ROOT::Internal::BadMatrixIndex(const char* where, Int_t i, Int_t lwb, Int_t upb) {
  ::Error(where, "Request index(%d) outside range of %d - %d", i, lwb, upb);
  thread_local Element scratch;
  scratch = std::numeric_limits<Element>::quiet_NaN();
  return scratch;
}

template <class Element>
Element& TMatrixT<Element>::BadIndex(Int_t i, Int_t j) const {
  if (i < 0 || i >= this->fNrows)
    ::Error("TMatrixT::operator()", "Request row(%d) outside matrix range of %d - %d", i, 0, this->fNrows - 1);
  else
    ::Error("TMatrixT::operator()", "Request column(%d) outside matrix range of %d - %d", j, 0, this->fNcols - 1);
  thread_local Element scratch;
  scratch = std::numeric_limits<Element>::quiet_NaN();
  return scratch;
}

template <class Element>
void TMatrixT<Element>::Allocate(Int_t nrows, Int_t ncols) {
  if (nrows < 0 || ncols < 0) {
    ::Error("TMatrixT::Allocate", "nrows=%d ncols=%d", nrows, ncols);
    nrows = ncols = 0;
    this->Invalidate();
  }
  this->fNrows = nrows;
  this->fNcols = ncols;
  this->fNelems = nrows * ncols;
  this->fNrowIndex = nrows + 1;
  fElements.assign(static_cast<size_t>(this->fNelems), Element(0));
}

template <class Element>
TMatrixT<Element>::TMatrixT(Int_t nrows, Int_t ncols) {
  Allocate(nrows, ncols);
}

template <class Element>
TMatrixT<Element>::TMatrixT(Int_t nrows, Int_t ncols, const Element* data, Option_t* option) {
  Allocate(nrows, ncols);
  SetMatrixArray(data, option);
}

template <class Element>
TMatrixT<Element>::TMatrixT(EMatrixCreatorsOp1 op, const TMatrixT& prototype) {
  switch (op) {
    case kZero:
      Allocate(prototype.GetNrows(), prototype.GetNcols());
      break;
    case kUnit:
      Allocate(prototype.GetNrows(), prototype.GetNcols());
      UnitMatrix();
      break;
    case kTransposed:
      Transpose(prototype);
      break;
    case kInverted:
      *this = prototype;
      Invert();
      break;
    case kAtA:
      Allocate(prototype.GetNcols(), prototype.GetNcols());
      View(*this).noalias() = View(prototype).transpose() * View(prototype);
      break;
  }
}

template <class Element>
TMatrixT<Element>::TMatrixT(const TMatrixT& a, EMatrixCreatorsOp2 op, const TMatrixT& b) {
  switch (op) {
    case kMult:
      *this = a * b;
      break;
    case kTransposeMult:
      *this = TMatrixT(kTransposed, a) * b;
      break;
    case kMultTranspose:
      *this = a * TMatrixT(kTransposed, b);
      break;
    case kInvMult:
      *this = TMatrixT(kInverted, a) * b;
      break;
    case kPlus:
      *this = a + b;
      break;
    case kMinus:
      *this = a - b;
      break;
  }
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::SetMatrixArray(const Element* data, Option_t* option) {
  if (!data) return *this;
  if (!ColumnMajorOption(option)) {
    std::copy(data, data + this->fNelems, fElements.begin());
    return *this;
  }
  for (Int_t i = 0; i < this->fNrows; ++i)
    for (Int_t j = 0; j < this->fNcols; ++j)
      fElements[static_cast<size_t>(i) * this->fNcols + j] = data[static_cast<size_t>(j) * this->fNrows + i];
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::ResizeTo(Int_t nrows, Int_t ncols) {
  if (nrows == this->fNrows && ncols == this->fNcols) return *this;
  TMatrixT old(std::move(*this));
  Allocate(nrows, ncols);
  this->fTol = old.fTol;
  const Int_t rows = std::min(nrows, old.fNrows), cols = std::min(ncols, old.fNcols);
  for (Int_t i = 0; i < rows; ++i)
    for (Int_t j = 0; j < cols; ++j) (*this)(i, j) = old(i, j);
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::Zero() {
  std::fill(fElements.begin(), fElements.end(), Element(0));
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::UnitMatrix() {
  Zero();
  for (Int_t i = 0; i < std::min(this->fNrows, this->fNcols); ++i) (*this)(i, i) = 1;
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::Transpose(const TMatrixT& source) {
  if (&source == this) return T();
  Allocate(source.GetNcols(), source.GetNrows());
  this->fTol = source.fTol;
  View(*this) = View(source).transpose();
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::Invert(Double_t* det) {
  if (this->fNrows != this->fNcols) {
    ::Error("TMatrixT::Invert", "matrix should be square");
    std::fill(fElements.begin(), fElements.end(), std::numeric_limits<Element>::quiet_NaN());
    this->Invalidate();
    if (det) *det = 0;
    return *this;
  }
  if constexpr (std::is_same_v<Element, Double_t>) {
    TDecompLU::InvertLU(*this, this->fTol, det);
  } else {
    TMatrixD copy(this->fNrows, this->fNcols);
    std::copy(fElements.begin(), fElements.end(), copy.GetMatrixArray());
    TDecompLU::InvertLU(copy, this->fTol, det);
    std::copy(copy.GetMatrixArray(), copy.GetMatrixArray() + this->fNelems, fElements.begin());
    if (!copy.IsValid()) this->Invalidate();
  }
  return *this;
}

template <class Element>
Double_t TMatrixT<Element>::Determinant() const {
  if (this->fNrows != this->fNcols || this->fNrows == 0) return 0;
  TMatrixD copy(this->fNrows, this->fNcols);
  std::copy(fElements.begin(), fElements.end(), copy.GetMatrixArray());
  TDecompLU lu(copy);
  lu.SetTol(std::numeric_limits<Double_t>::min());
  return lu.Determinant();
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::operator*=(Element val) {
  for (Element& e : fElements) e *= val;
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::operator*=(const TMatrixT& source) {
  *this = *this * source;
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::operator+=(const TMatrixT& source) {
  if (source.GetNrows() != this->fNrows || source.GetNcols() != this->fNcols) {
    ::Error("TMatrixT::operator+=", "matrices not compatible");
    this->Invalidate();
    return *this;
  }
  for (size_t k = 0; k < fElements.size(); ++k) fElements[k] += source.fElements[k];
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::operator-=(const TMatrixT& source) {
  if (source.GetNrows() != this->fNrows || source.GetNcols() != this->fNcols) {
    ::Error("TMatrixT::operator-=", "matrices not compatible");
    this->Invalidate();
    return *this;
  }
  for (size_t k = 0; k < fElements.size(); ++k) fElements[k] -= source.fElements[k];
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::operator+=(Element val) {
  for (Element& e : fElements) e += val;
  return *this;
}

template <class Element>
TMatrixT<Element>& TMatrixT<Element>::operator-=(Element val) {
  for (Element& e : fElements) e -= val;
  return *this;
}

template <class Element>
Element TMatrixT<Element>::Max() const {
  return fElements.empty() ? Element(0) : *std::max_element(fElements.begin(), fElements.end());
}

template <class Element>
Element TMatrixT<Element>::Min() const {
  return fElements.empty() ? Element(0) : *std::min_element(fElements.begin(), fElements.end());
}

template <class Element>
Element TMatrixT<Element>::E2Norm() const {
  Element sum = 0;
  for (Element e : fElements) sum += e * e;
  return sum;
}

template <class Element>
void TMatrixT<Element>::Print(Option_t*) const {
  constexpr Int_t kColsPerSheet = 5;
  std::printf("\n%dx%d matrix is as follows", this->fNrows, this->fNcols);
  for (Int_t first = 0; first < this->fNcols; first += kColsPerSheet) {
    const Int_t last = std::min(first + kColsPerSheet, this->fNcols);
    std::printf("\n\n     |");
    for (Int_t j = first; j < last; ++j) std::printf("%*d  |", 9, j);
    std::printf("\n%s\n", std::string(6 + 12 * (last - first), '-').c_str());
    for (Int_t i = 0; i < this->fNrows; ++i) {
      std::printf("%4d |", i);
      for (Int_t j = first; j < last; ++j) std::printf(" %11.4g", static_cast<Double_t>((*this)(i, j)));
      std::printf("\n");
    }
  }
  std::printf("\n");
}

template <class Element>
TObject* TMatrixT<Element>::Clone(const char* newname) const {
  if (typeid(*this) != typeid(TMatrixT)) return TObject::Clone(newname);
  return new TMatrixT(*this);
}

template <class Element>
TMatrixT<Element> operator*(const TMatrixT<Element>& a, const TMatrixT<Element>& b) {
  if (a.GetNcols() != b.GetNrows()) {
    ::Error("operator*(const TMatrixT&,const TMatrixT&)", "A rows and B columns incompatible (%d x %d times %d x %d)",
            a.GetNrows(), a.GetNcols(), b.GetNrows(), b.GetNcols());
    TMatrixT<Element> bad(a.GetNrows(), b.GetNcols());
    bad.Invalidate();
    return bad;
  }
  TMatrixT<Element> c(a.GetNrows(), b.GetNcols());
  View(c).noalias() = View(a) * View(b);
  return c;
}

template <class Element>
TMatrixT<Element> operator+(const TMatrixT<Element>& a, const TMatrixT<Element>& b) {
  TMatrixT<Element> c(a);
  c += b;
  return c;
}

template <class Element>
TMatrixT<Element> operator-(const TMatrixT<Element>& a, const TMatrixT<Element>& b) {
  TMatrixT<Element> c(a);
  c -= b;
  return c;
}

template <class Element>
TMatrixT<Element> operator*(Element val, const TMatrixT<Element>& a) {
  TMatrixT<Element> c(a);
  c *= val;
  return c;
}

template <class Element>
bool operator==(const TMatrixT<Element>& a, const TMatrixT<Element>& b) {
  return a.GetNrows() == b.GetNrows() && a.GetNcols() == b.GetNcols() &&
         std::equal(a.GetMatrixArray(), a.GetMatrixArray() + a.GetNoElements(), b.GetMatrixArray());
}

template class TMatrixTBase<Double_t>;
template class TMatrixT<Double_t>;
template TMatrixT<Double_t> operator*(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
template TMatrixT<Double_t> operator+(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
template TMatrixT<Double_t> operator-(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
template TMatrixT<Double_t> operator*(Double_t, const TMatrixT<Double_t>&);
template bool operator==(const TMatrixT<Double_t>&, const TMatrixT<Double_t>&);
template Double_t& ROOT::Internal::BadMatrixIndex<Double_t>(const char*, Int_t, Int_t, Int_t);

// TVectorT ---------------------------------------------------------------------------------

template <class Element>
TVectorT<Element>::TVectorT(Int_t n) {
  ResizeTo(n);
}

template <class Element>
TVectorT<Element>::TVectorT(Int_t n, const Element* elements) {
  ResizeTo(n);
  SetElements(elements);
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::Zero() {
  std::fill(fElements.begin(), fElements.end(), Element(0));
  return *this;
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::ResizeTo(Int_t n) {
  if (n < 0) {
    ::Error("TVectorT::ResizeTo", "n=%d", n);
    n = 0;
    Invalidate();
  }
  fNrows = n;
  fElements.resize(static_cast<size_t>(n), Element(0));
  return *this;
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::SetElements(const Element* elements) {
  if (elements) std::copy(elements, elements + fNrows, fElements.begin());
  return *this;
}

template <class Element>
Element TVectorT<Element>::Norm2Sqr() const {
  Element sum = 0;
  for (Element e : fElements) sum += e * e;
  return sum;
}

template <class Element>
Element TVectorT<Element>::NormInf() const {
  Element m = 0;
  for (Element e : fElements) m = std::max(m, std::abs(e));
  return m;
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::operator+=(const TVectorT& v) {
  if (v.fNrows != fNrows) {
    ::Error("TVectorT::operator+=", "vectors not compatible");
    Invalidate();
    return *this;
  }
  for (size_t k = 0; k < fElements.size(); ++k) fElements[k] += v.fElements[k];
  return *this;
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::operator-=(const TVectorT& v) {
  if (v.fNrows != fNrows) {
    ::Error("TVectorT::operator-=", "vectors not compatible");
    Invalidate();
    return *this;
  }
  for (size_t k = 0; k < fElements.size(); ++k) fElements[k] -= v.fElements[k];
  return *this;
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::operator*=(Element val) {
  for (Element& e : fElements) e *= val;
  return *this;
}

template <class Element>
TVectorT<Element>& TVectorT<Element>::operator*=(const TMatrixT<Element>& a) {
  *this = a * *this;
  return *this;
}

template <class Element>
void TVectorT<Element>::Print(Option_t*) const {
  std::printf("\nVector (%d)  is as follows\n\n     |        1  |\n------------------\n", fNrows);
  for (Int_t i = 0; i < fNrows; ++i) std::printf("%4d |%g \n", i, static_cast<Double_t>(fElements[static_cast<size_t>(i)]));
  std::printf("\n");
}

template <class Element>
TObject* TVectorT<Element>::Clone(const char* newname) const {
  if (typeid(*this) != typeid(TVectorT)) return TObject::Clone(newname);
  return new TVectorT(*this);
}

template <class Element>
TVectorT<Element> operator*(const TMatrixT<Element>& a, const TVectorT<Element>& v) {
  if (a.GetNcols() != v.GetNrows()) {
    ::Error("operator*(const TMatrixT&,const TVectorT&)", "matrix has %d columns, vector %d elements", a.GetNcols(),
            v.GetNrows());
    TVectorT<Element> bad(a.GetNrows());
    bad.Invalidate();
    return bad;
  }
  TVectorT<Element> out(a.GetNrows());
  Eigen::Map<Eigen::Matrix<Element, Eigen::Dynamic, 1>> y(out.GetMatrixArray(), out.GetNrows());
  Eigen::Map<const Eigen::Matrix<Element, Eigen::Dynamic, 1>> x(v.GetMatrixArray(), v.GetNrows());
  y.noalias() = View(a) * x;
  return out;
}

template <class Element>
Element operator*(const TVectorT<Element>& a, const TVectorT<Element>& b) {
  if (a.GetNrows() != b.GetNrows()) {
    ::Error("operator*(const TVectorT&,const TVectorT&)", "vectors not compatible");
    return 0;
  }
  Element sum = 0;
  for (Int_t i = 0; i < a.GetNrows(); ++i) sum += a.GetMatrixArray()[i] * b.GetMatrixArray()[i];
  return sum;
}

template <class Element>
TVectorT<Element> operator+(const TVectorT<Element>& a, const TVectorT<Element>& b) {
  TVectorT<Element> c(a);
  c += b;
  return c;
}

template <class Element>
TVectorT<Element> operator-(const TVectorT<Element>& a, const TVectorT<Element>& b) {
  TVectorT<Element> c(a);
  c -= b;
  return c;
}

template <class Element>
TVectorT<Element> operator*(Element val, const TVectorT<Element>& a) {
  TVectorT<Element> c(a);
  c *= val;
  return c;
}

template class TVectorT<Double_t>;
template TVectorT<Double_t> operator*(const TMatrixT<Double_t>&, const TVectorT<Double_t>&);
template Double_t operator*(const TVectorT<Double_t>&, const TVectorT<Double_t>&);
template TVectorT<Double_t> operator+(const TVectorT<Double_t>&, const TVectorT<Double_t>&);
template TVectorT<Double_t> operator-(const TVectorT<Double_t>&, const TVectorT<Double_t>&);
template TVectorT<Double_t> operator*(Double_t, const TVectorT<Double_t>&);
