// TMatrixTBase: shape, tolerance and validity of a dense matrix (the persistent base of
// TMatrixT). Row and column lower bounds are always 0 in this stand-in.
#pragma once

#include <cfloat>
#include <string>

#include "TObject.h"

namespace ROOT {
namespace Internal {
/// "double" or "float": the element name used in the class names of matrix templates.
template <class Element>
constexpr const char* ElementName() {
  return sizeof(Element) == sizeof(double) ? "double" : "float";
}
/// Registers "<base><<element>>" once and returns its description.
template <class T, class Element>
TClass* TemplateClassOf(const char* base, Version_t version) {
  // Never destroyed: class descriptions outlive static destructors.
  static const std::string* const name = new std::string(std::string(base) + "<" + ElementName<Element>() + ">");
  return ClassOf<T>(name->c_str(), version);
}
}  // namespace Internal
}  // namespace ROOT

template <class Element>
class TMatrixTBase : public TObject {
 public:
  enum EMatrixStatusBits { kStatus = BIT(14) };

  Int_t GetRowLwb() const { return fRowLwb; }
  Int_t GetRowUpb() const { return fNrows + fRowLwb - 1; }
  Int_t GetNrows() const { return fNrows; }
  Int_t GetColLwb() const { return fColLwb; }
  Int_t GetColUpb() const { return fNcols + fColLwb - 1; }
  Int_t GetNcols() const { return fNcols; }
  Int_t GetNoElements() const { return fNelems; }
  Element GetTol() const { return fTol; }
  /// Sets the tolerance used by inversion; returns the old one.
  Element SetTol(Element tol) {
    const Element old = fTol;
    fTol = tol;
    return old;
  }
  /// False after a failed operation (singular inversion, incompatible shapes).
  Bool_t IsValid() const { return !TestBit(kStatus); }
  void Invalidate() { SetBit(kStatus); }
  void MakeValid() { ResetBit(kStatus); }
  Bool_t IsOwner() const { return fIsOwner; }

  static TClass* Class() { return ROOT::Internal::TemplateClassOf<TMatrixTBase, Element>("TMatrixTBase", 5); }
  TClass* IsA() const override { return Class(); }

 protected:
  TMatrixTBase() = default;
  TMatrixTBase(const TMatrixTBase&) = default;
  TMatrixTBase& operator=(const TMatrixTBase&) = default;

  Int_t fNrows = 0;            ///< number of rows
  Int_t fNcols = 0;            ///< number of columns
  Int_t fRowLwb = 0;           ///< lower bound of the row index
  Int_t fColLwb = 0;           ///< lower bound of the column index
  Int_t fNelems = 0;           ///< number of elements
  Int_t fNrowIndex = 0;        ///< length of the row index (fNrows + 1 in ROOT's sparse layout)
  Element fTol = DBL_EPSILON;  ///< tolerance for inversion
  Bool_t fIsOwner = kTRUE;     ///< the matrix owns its elements (always here)

 private:
  template <class>
  friend struct ::ROOT::IO::Access;
};
