#include "TDecompLU.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <limits>

ClassImp(TDecompLU)

TDecompLU::TDecompLU(const TMatrixD& a, Double_t tol, Int_t implicit) : fImplicitPivot(implicit) {
  SetMatrix(a);
  fTol = tol > 0 ? tol : a.GetTol();
}

void TDecompLU::SetMatrix(const TMatrixD& a) {
  if (a.GetNrows() != a.GetNcols()) {
    Error("SetMatrix", "matrix should be square (%d x %d)", a.GetNrows(), a.GetNcols());
    fState = EState::kSingular;
    return;
  }
  fLU = a;
  fIndex.assign(static_cast<size_t>(a.GetNrows()), 0);
  fSign = 1;
  fState = EState::kMatrixSet;
}

Bool_t TDecompLU::DecomposeLUCrout(TString& why) {
  const Int_t n = fLU.GetNrows();
  Double_t* lu = fLU.GetMatrixArray();
  std::vector<Double_t> scale(static_cast<size_t>(n), 1.0);
  fSign = 1;

  for (Int_t i = 0; i < n; ++i) {
    Double_t largest = 0;
    for (Int_t j = 0; j < n; ++j) largest = std::max(largest, std::abs(lu[i * n + j]));
    if (largest == 0) {
      why.Form("matrix is singular: row %d is zero", i);
      return kFALSE;
    }
    if (fImplicitPivot) scale[static_cast<size_t>(i)] = 1.0 / largest;
  }

  Int_t nrZeros = 0;
  for (Int_t j = 0; j < n; ++j) {
    // Upper part of column j.
    for (Int_t i = 0; i < j; ++i) {
      Double_t sum = lu[i * n + j];
      for (Int_t k = 0; k < i; ++k) sum -= lu[i * n + k] * lu[k * n + j];
      lu[i * n + j] = sum;
    }
    // Lower part and diagonal, looking for the largest scaled pivot.
    Double_t best = -1;
    Int_t imax = j;
    for (Int_t i = j; i < n; ++i) {
      Double_t sum = lu[i * n + j];
      for (Int_t k = 0; k < j; ++k) sum -= lu[i * n + k] * lu[k * n + j];
      lu[i * n + j] = sum;
      const Double_t weighted = scale[static_cast<size_t>(i)] * std::abs(sum);
      if (weighted > best) {
        best = weighted;
        imax = i;
      }
    }
    if (imax != j) {
      std::swap_ranges(lu + imax * n, lu + imax * n + n, lu + j * n);
      fSign = -fSign;
      scale[static_cast<size_t>(imax)] = scale[static_cast<size_t>(j)];
    }
    fIndex[static_cast<size_t>(j)] = imax;

    const Double_t pivot = lu[j * n + j];
    if (pivot == 0) {
      why = "matrix is singular";
      return kFALSE;
    }
    if (std::abs(pivot) < fTol) ++nrZeros;
    for (Int_t i = j + 1; i < n; ++i) lu[i * n + j] /= pivot;
  }
  if (nrZeros > 0) {
    why.Form("matrix is singular, %d diag elements < tolerance of %.4e", nrZeros, fTol);
    return kFALSE;
  }
  return kTRUE;
}

Bool_t TDecompLU::Decompose() {
  if (fState == EState::kDecomposed) return kTRUE;
  if (fState != EState::kMatrixSet) {
    if (fState == EState::kEmpty) Error("Decompose", "no matrix has been set");
    return kFALSE;
  }
  TString why;
  if (!DecomposeLUCrout(why)) {
    ::Error("TDecompLU::DecomposeLUCrout", "%s", why.Data());
    fState = EState::kSingular;
    return kFALSE;
  }
  fState = EState::kDecomposed;
  return kTRUE;
}

const TMatrixD& TDecompLU::GetLU() {
  Decompose();
  return fLU;
}

void TDecompLU::ForwardBack(Double_t* b) const {
  const Int_t n = fLU.GetNrows();
  const Double_t* lu = fLU.GetMatrixArray();
  // Apply the row interchanges while substituting forward through L (unit diagonal).
  for (Int_t i = 0; i < n; ++i) {
    const Int_t ip = fIndex[static_cast<size_t>(i)];
    Double_t sum = b[ip];
    b[ip] = b[i];
    for (Int_t k = 0; k < i; ++k) sum -= lu[i * n + k] * b[k];
    b[i] = sum;
  }
  for (Int_t i = n - 1; i >= 0; --i) {
    Double_t sum = b[i];
    for (Int_t k = i + 1; k < n; ++k) sum -= lu[i * n + k] * b[k];
    b[i] = sum / lu[i * n + i];
  }
}

Bool_t TDecompLU::Solve(TVectorD& b) {
  if (b.GetNrows() != fLU.GetNrows()) {
    Error("Solve", "vector has %d elements, matrix %d rows", b.GetNrows(), fLU.GetNrows());
    return kFALSE;
  }
  if (!Decompose()) return kFALSE;
  ForwardBack(b.GetMatrixArray());
  return kTRUE;
}

TVectorD TDecompLU::Solve(const TVectorD& b, Bool_t& ok) {
  TVectorD x(b);
  ok = Solve(x);
  return x;
}

Bool_t TDecompLU::TransSolve(TVectorD& b) {
  const Int_t n = fLU.GetNrows();
  if (b.GetNrows() != n) {
    Error("TransSolve", "vector has %d elements, matrix %d rows", b.GetNrows(), n);
    return kFALSE;
  }
  if (!Decompose()) return kFALSE;
  // Aᵀ = Uᵀ Lᵀ Pᵀ-ordered: solve Uᵀ y = b, then Lᵀ z = y, then undo the interchanges.
  const Double_t* lu = fLU.GetMatrixArray();
  Double_t* x = b.GetMatrixArray();
  for (Int_t i = 0; i < n; ++i) {
    Double_t sum = x[i];
    for (Int_t k = 0; k < i; ++k) sum -= lu[k * n + i] * x[k];
    x[i] = sum / lu[i * n + i];
  }
  for (Int_t i = n - 1; i >= 0; --i) {
    Double_t sum = x[i];
    for (Int_t k = i + 1; k < n; ++k) sum -= lu[k * n + i] * x[k];
    x[i] = sum;
  }
  for (Int_t i = n - 1; i >= 0; --i) std::swap(x[i], x[fIndex[static_cast<size_t>(i)]]);
  return kTRUE;
}

Bool_t TDecompLU::Invert(TMatrixD& inv) {
  const Int_t n = fLU.GetNrows();
  if (inv.GetNoElements() == 0) inv.ResizeTo(n, n);
  if (inv.GetNrows() != n || inv.GetNcols() != n) {
    Error("Invert(TMatrixD&)", "Input matrix has wrong shape (%d x %d, expected %d x %d)", inv.GetNrows(),
          inv.GetNcols(), n, n);
    return kFALSE;
  }
  if (!Decompose()) {
    std::fill(inv.GetMatrixArray(), inv.GetMatrixArray() + inv.GetNoElements(),
              std::numeric_limits<Double_t>::quiet_NaN());
    inv.Invalidate();
    return kFALSE;
  }
  // A⁻¹ = U⁻¹ L⁻¹ P: apply the row interchanges to the identity, then the two triangular
  // solves on all columns at once.
  using RowMajor = Eigen::Matrix<Double_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  Eigen::Map<RowMajor> b(inv.GetMatrixArray(), n, n);
  b.setIdentity();
  for (Int_t i = 0; i < n; ++i) {
    const Int_t ip = fIndex[static_cast<size_t>(i)];
    if (ip != i) b.row(i).swap(b.row(ip));
  }
  Eigen::Map<const RowMajor> lu(fLU.GetMatrixArray(), n, n);
  lu.triangularView<Eigen::UnitLower>().solveInPlace(b);
  lu.triangularView<Eigen::Upper>().solveInPlace(b);
  inv.MakeValid();
  return kTRUE;
}

TMatrixD TDecompLU::Invert(Bool_t& status) {
  TMatrixD inv(fLU.GetNrows(), fLU.GetNcols());
  status = Invert(inv);
  return inv;
}

void TDecompLU::Det(Double_t& d1, Double_t& d2) {
  d1 = 0;
  d2 = 0;
  if (fState == EState::kMatrixSet) {
    TString why;
    fState = DecomposeLUCrout(why) ? EState::kDecomposed : EState::kSingular;
  }
  if (fState != EState::kDecomposed) return;
  const Int_t n = fLU.GetNrows();
  d1 = fSign;
  for (Int_t i = 0; i < n; ++i) {
    int e;
    d1 = std::frexp(d1 * fLU(i, i), &e);
    d2 += e;
  }
}

Double_t TDecompLU::Determinant() {
  Double_t d1, d2;
  Det(d1, d2);
  return std::ldexp(d1, static_cast<int>(d2));
}

Bool_t TDecompLU::InvertLU(TMatrixD& a, Double_t tol, Double_t* det) {
  TDecompLU lu(a, tol);
  if (lu.fState == EState::kMatrixSet) {
    TString why;
    lu.fState = lu.DecomposeLUCrout(why) ? EState::kDecomposed : EState::kSingular;
    if (lu.fState == EState::kSingular) ::Error("TDecompLU::InvertLU", "%s", why.Data());
  }
  if (lu.fState != EState::kDecomposed) {
    std::fill(a.GetMatrixArray(), a.GetMatrixArray() + a.GetNoElements(), std::numeric_limits<Double_t>::quiet_NaN());
    a.Invalidate();
    if (det) *det = 0;
    return kFALSE;
  }
  if (det) *det = lu.Determinant();
  lu.Invert(a);
  return kTRUE;
}
