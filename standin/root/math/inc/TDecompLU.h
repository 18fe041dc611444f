// TDecompLU: LU decomposition of a square matrix by Crout's method with partial pivoting and
// (optionally) implicit row scaling. Decompose() fails when a row is all zero or a pivot is
// smaller in magnitude than the tolerance; solving and inverting then fail too.
#pragma once

#include <vector>

#include "TMatrixD.h"
#include "TString.h"
#include "TVectorD.h"

class TDecompLU : public TObject {
 public:
  TDecompLU() = default;
  /// Decomposition of `a` (square). tol ≤ 0 takes the matrix's tolerance (DBL_EPSILON);
  /// `implicit` ≠ 0 scales rows for the pivot choice.
  TDecompLU(const TMatrixD& a, Double_t tol = 0.0, Int_t implicit = 1);

  /// Sets the matrix to decompose (square), forgetting any earlier decomposition.
  void SetMatrix(const TMatrixD& a);
  /// Decomposes (once); false with an error message when the matrix is singular.
  Bool_t Decompose();
  /// The combined L (unit diagonal, below) and U (on and above the diagonal) factors,
  /// row-permuted.
  const TMatrixD& GetLU();
  Double_t GetTol() const { return fTol; }
  Double_t SetTol(Double_t tol) {
    const Double_t old = fTol;
    fTol = tol;
    return old;
  }
  Int_t GetNrows() const { return fLU.GetNrows(); }
  Int_t GetNcols() const { return fLU.GetNcols(); }

  /// Solves A·x = b in place (b becomes x); false when the matrix is singular or b's size does
  /// not fit.
  Bool_t Solve(TVectorD& b);
  /// The solution of A·x = b; `ok` tells whether it succeeded.
  TVectorD Solve(const TVectorD& b, Bool_t& ok);
  /// Solves Aᵀ·x = b in place.
  Bool_t TransSolve(TVectorD& b);
  /// A⁻¹ into `inv` (resized when empty, else it must be square of the same size); on failure
  /// `inv` is all NaN and invalid.
  Bool_t Invert(TMatrixD& inv);
  TMatrixD Invert(Bool_t& status);
  TMatrixD Invert() {
    Bool_t status;
    return Invert(status);
  }
  /// Determinant = d1·2^d2 (0, 0 when singular).
  void Det(Double_t& d1, Double_t& d2);
  Double_t Determinant();

  /// Inverts `a` in place with tolerance `tol`; `det` receives the determinant. On failure:
  /// "Error in <TDecompLU::InvertLU>: matrix is singular...", `a` is all NaN and invalid,
  /// *det = 0, and the result is false.
  static Bool_t InvertLU(TMatrixD& a, Double_t tol, Double_t* det = nullptr);

 private:
  enum class EState { kEmpty, kMatrixSet, kDecomposed, kSingular };
  /// Crout decomposition of fLU in place; on failure the reason goes to `why`.
  Bool_t DecomposeLUCrout(TString& why);
  void ForwardBack(Double_t* b) const;

  TMatrixD fLU;
  std::vector<Int_t> fIndex;
  Double_t fSign = 1;
  Double_t fTol = DBL_EPSILON;
  Int_t fImplicitPivot = 1;
  EState fState = EState::kEmpty;

  ClassDefOverride(TDecompLU, 1)
};
