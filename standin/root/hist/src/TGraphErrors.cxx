#include "TGraphErrors.h"

#include <algorithm>

ClassImp(TGraphErrors)

TGraphErrors::TGraphErrors() = default;

TGraphErrors::TGraphErrors(Int_t n) : TGraph(n) {
  // The base allocated x and y; the error columns follow its size.
  if (fMaxSize > 0) {
    fEX = new Double_t[static_cast<size_t>(fMaxSize)]();
    fEY = new Double_t[static_cast<size_t>(fMaxSize)]();
  }
}

TGraphErrors::TGraphErrors(Int_t n, const Double_t* x, const Double_t* y, const Double_t* ex, const Double_t* ey)
    : TGraphErrors(n) {
  if (x) std::copy(x, x + fNpoints, fX);
  if (y) std::copy(y, y + fNpoints, fY);
  if (ex) std::copy(ex, ex + fNpoints, fEX);
  if (ey) std::copy(ey, ey + fNpoints, fEY);
}

TGraphErrors::TGraphErrors(Int_t n, const Float_t* x, const Float_t* y, const Float_t* ex, const Float_t* ey)
    : TGraphErrors(n) {
  if (x) std::copy(x, x + fNpoints, fX);
  if (y) std::copy(y, y + fNpoints, fY);
  if (ex) std::copy(ex, ex + fNpoints, fEX);
  if (ey) std::copy(ey, ey + fNpoints, fEY);
}

TGraphErrors::TGraphErrors(const TGraphErrors& graph) : TGraph(graph) {
  if (fMaxSize > 0) {
    fEX = new Double_t[static_cast<size_t>(fMaxSize)]();
    fEY = new Double_t[static_cast<size_t>(fMaxSize)]();
    std::copy(graph.fEX, graph.fEX + fNpoints, fEX);
    std::copy(graph.fEY, graph.fEY + fNpoints, fEY);
  }
}

TGraphErrors& TGraphErrors::operator=(const TGraphErrors& graph) {
  TGraph::operator=(graph);  // copies every column, the errors included
  return *this;
}

TGraphErrors::~TGraphErrors() {
  delete[] fEX;
  delete[] fEY;
}

Double_t*& TGraphErrors::Column(Int_t k) {
  switch (k) {
    case 0: return fX;
    case 1: return fY;
    case 2: return fEX;
    default: return fEY;
  }
}

Double_t TGraphErrors::GetErrorX(Int_t i) const { return (i < 0 || i >= fNpoints || !fEX) ? -1 : fEX[i]; }
Double_t TGraphErrors::GetErrorY(Int_t i) const { return (i < 0 || i >= fNpoints || !fEY) ? -1 : fEY[i]; }

void TGraphErrors::SetPointError(Int_t i, Double_t ex, Double_t ey) {
  if (i < 0) {
    Error("SetPointError", "negative point index %d", i);
    return;
  }
  if (i >= fNpoints) {
    // Grow like SetPoint, keeping x and y of the new points at 0.
    if (i >= fMaxSize) Reserve(std::max(2 * (i + 1), 8));
    Set(i + 1);
  }
  fEX[i] = ex;
  fEY[i] = ey;
}
