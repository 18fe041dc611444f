#include "TGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Fitter.h"
#include "RootPrimitiveCleanup.h"
#include "TF1.h"
#include "TList.h"
#include "TROOT.h"

ClassImp(TGraph)

TGraph::TGraph() : TNamed(), TAttFill(0, 1000) {}

TGraph::TGraph(Int_t n) : TNamed("Graph", "Graph"), TAttFill(0, 1000) {
  if (n < 0) {
    Error("TGraph", "negative number of points (%d)", n);
    n = 0;
  }
  AllocateColumns(n);
  fNpoints = n;
}

TGraph::TGraph(Int_t n, const Double_t* x, const Double_t* y) : TGraph(n) {
  if (x) std::copy(x, x + fNpoints, fX);
  if (y) std::copy(y, y + fNpoints, fY);
}

TGraph::TGraph(Int_t n, const Float_t* x, const Float_t* y) : TGraph(n) {
  if (x) std::copy(x, x + fNpoints, fX);
  if (y) std::copy(y, y + fNpoints, fY);
}

TGraph::TGraph(const TGraph& graph)
    : TNamed(graph), TAttLine(graph), TAttFill(graph), TAttMarker(graph), fMinimum(graph.fMinimum),
      fMaximum(graph.fMaximum) {
  // Only this class's columns: a derived copy constructor copies its own.
  fMaxSize = graph.fNpoints;
  fNpoints = graph.fNpoints;
  if (fMaxSize) {
    fX = new Double_t[static_cast<size_t>(fMaxSize)];
    fY = new Double_t[static_cast<size_t>(fMaxSize)];
    std::copy(graph.fX, graph.fX + fNpoints, fX);
    std::copy(graph.fY, graph.fY + fNpoints, fY);
  }
  if (graph.fFunctions) {
    for (TObject* f : *graph.fFunctions) GetListOfFunctions()->Add(f->Clone());
  }
}

TGraph& TGraph::operator=(const TGraph& graph) {
  if (this == &graph) return *this;
  TNamed::operator=(graph);
  TAttLine::operator=(graph);
  TAttFill::operator=(graph);
  TAttMarker::operator=(graph);
  FreeColumns();
  AllocateColumns(graph.fNpoints);
  fNpoints = graph.fNpoints;
  for (Int_t k = 0; k < NumColumns(); ++k) {
    const Double_t* src = const_cast<TGraph&>(graph).Column(k);
    if (k < graph.NumColumns() && src) std::copy(src, src + fNpoints, Column(k));
  }
  fMinimum = graph.fMinimum;
  fMaximum = graph.fMaximum;
  if (fFunctions) fFunctions->Delete();
  if (graph.fFunctions) {
    for (TObject* f : *graph.fFunctions) GetListOfFunctions()->Add(f->Clone());
  }
  return *this;
}

TGraph::~TGraph() {
  if (TestBit(kMustCleanup)) ROOT::Internal::NotifyPrimitiveDeleted(this);
  delete[] fX;
  delete[] fY;
  if (fFunctions) {
    fFunctions->Delete();
    delete fFunctions;
  }
}

Double_t*& TGraph::Column(Int_t k) { return k == 0 ? fX : fY; }

void TGraph::AllocateColumns(Int_t size) {
  fMaxSize = size;
  for (Int_t k = 0; k < NumColumns(); ++k) Column(k) = size > 0 ? new Double_t[static_cast<size_t>(size)]() : nullptr;
}

void TGraph::FreeColumns() {
  for (Int_t k = 0; k < NumColumns(); ++k) {
    delete[] Column(k);
    Column(k) = nullptr;
  }
  fMaxSize = 0;
  fNpoints = 0;
}

void TGraph::Reserve(Int_t size) {
  if (size <= fMaxSize) return;
  for (Int_t k = 0; k < NumColumns(); ++k) {
    Double_t*& col = Column(k);
    auto* grown = new Double_t[static_cast<size_t>(size)]();
    if (col) std::copy(col, col + fNpoints, grown);
    delete[] col;
    col = grown;
  }
  fMaxSize = size;
}

void TGraph::Set(Int_t n) {
  if (n < 0) n = 0;
  Reserve(n);
  for (Int_t k = 0; k < NumColumns(); ++k) {
    Double_t* col = Column(k);
    if (n > fNpoints) std::fill(col + fNpoints, col + n, 0.0);
  }
  fNpoints = n;
}

Double_t TGraph::GetErrorX(Int_t) const { return -1; }
Double_t TGraph::GetErrorY(Int_t) const { return -1; }

Int_t TGraph::GetPoint(Int_t i, Double_t& x, Double_t& y) const {
  if (i < 0 || i >= fNpoints || !fX || !fY) return -1;
  x = fX[i];
  y = fY[i];
  return i;
}

Double_t TGraph::GetPointX(Int_t i) const { return (i < 0 || i >= fNpoints) ? -1 : fX[i]; }
Double_t TGraph::GetPointY(Int_t i) const { return (i < 0 || i >= fNpoints) ? -1 : fY[i]; }

void TGraph::SetPoint(Int_t i, Double_t x, Double_t y) {
  if (i < 0) {
    Error("SetPoint", "negative point index %d", i);
    return;
  }
  if (i >= fMaxSize) Reserve(std::max(2 * (i + 1), 8));
  if (i >= fNpoints) Set(i + 1);
  fX[i] = x;
  fY[i] = y;
}

Int_t TGraph::RemovePoint(Int_t i) {
  if (i < 0 || i >= fNpoints) return -1;
  for (Int_t k = 0; k < NumColumns(); ++k) {
    Double_t* col = Column(k);
    std::copy(col + i + 1, col + fNpoints, col + i);
  }
  --fNpoints;
  return i;
}

Double_t TGraph::Eval(Double_t x) const {
  if (fNpoints == 0) return 0;
  if (fNpoints == 1) return fY[0];
  // The nearest point below and above x, and the next nearest for extrapolation.
  Int_t low = -1, up = -1, low2 = -1, up2 = -1;
  for (Int_t i = 0; i < fNpoints; ++i) {
    if (fX[i] < x) {
      if (low == -1 || fX[i] > fX[low]) {
        low2 = low;
        low = i;
      } else if (low2 == -1 || fX[i] > fX[low2]) {
        low2 = i;
      }
    } else if (fX[i] > x) {
      if (up == -1 || fX[i] < fX[up]) {
        up2 = up;
        up = i;
      } else if (up2 == -1 || fX[i] < fX[up2]) {
        up2 = i;
      }
    } else {
      return fY[i];
    }
  }
  if (up == -1) {
    up = low;
    low = low2;
  }
  if (low == -1) {
    low = up;
    up = up2;
  }
  if (low == -1 || up == -1) return std::nan("");  // NaN x matches no point
  if (fX[low] == fX[up]) return fY[low];
  return fY[up] + (x - fX[up]) * (fY[low] - fY[up]) / (fX[low] - fX[up]);
}

Double_t TGraph::FitWeight(Int_t i) const {
  const Double_t ey = GetErrorY(i);
  if (ey < 0) return 1;  // no errors: every point counts once
  return ey > 0 ? 1 / ey : 0;
}

TFitResultPtr TGraph::Fit(TF1* f1, Option_t* option, Option_t*, Double_t xmin, Double_t xmax) {
  using namespace onyx::root_hist;
  if (!f1) {
    Error("Fit", "function may not be null pointer");
    return -1;
  }
  const FitOptions options = ParseFitOptions(option);
  Double_t xlo = 0, xhi = 0;
  if (fNpoints > 0) {
    xlo = *std::min_element(fX, fX + fNpoints);
    xhi = *std::max_element(fX, fX + fNpoints);
  }
  Double_t lo, hi;
  FitRange(*f1, options, xmin, xmax, xlo, xhi, lo, hi);
  std::vector<FitPoint> data;
  data.reserve(static_cast<size_t>(fNpoints));
  for (Int_t i = 0; i < fNpoints; ++i) {
    if (fX[i] < lo || fX[i] > hi) continue;
    const Double_t weight = FitWeight(i);
    if (!(weight > 0)) continue;
    data.push_back({fX[i], fY[i], weight});
  }
  const Double_t spacing = data.size() > 1 ? (hi - lo) / static_cast<Double_t>(data.size() - 1) : 1.0;
  return FitFunction(*f1, data, options, spacing, ScalesFitErrors());
}

TFitResultPtr TGraph::Fit(const char* fname, Option_t* option, Option_t* goption, Double_t xmin, Double_t xmax) {
  TF1* f1 = fname ? dynamic_cast<TF1*>(gROOT->GetFunction(fname)) : nullptr;
  if (!f1 && fname) {
    const TString n = fname;
    if (n == "gaus" || n == "landau" || n == "expo" ||
        (n.Length() == 4 && n.BeginsWith("pol") && n[3] >= '0' && n[3] <= '9'))
      f1 = new TF1(fname, fname, 0, 1);  // kept in the global list, as ROOT's standard functions
  }
  if (!f1) {
    Error("Fit", "Unknown function: %s", fname ? fname : "(null)");
    return -1;
  }
  return Fit(f1, option, goption, xmin, xmax);
}

TList* TGraph::GetListOfFunctions() const {
  if (!fFunctions) {
    fFunctions = new TList();
    fFunctions->SetOwner();
  }
  return fFunctions;
}

TF1* TGraph::GetFunction(const char* name) const {
  return fFunctions ? dynamic_cast<TF1*>(fFunctions->FindObject(name)) : nullptr;
}

TObject* TGraph::Clone(const char* newname) const {
  auto* g = static_cast<TGraph*>(IsA()->New());
  if (!g) {
    Error("Clone", "class %s cannot be default-constructed", ClassName());
    return nullptr;
  }
  Copy(*g);
  if (newname && *newname) g->SetName(newname);
  return g;
}

void TGraph::Copy(TObject& obj) const { static_cast<TGraph&>(obj) = *this; }

void TGraph::Print(Option_t*) const {
  for (Int_t i = 0; i < fNpoints; ++i) {
    if (GetErrorY(i) >= 0)
      std::printf("x[%d]=%g, y[%d]=%g, ex[%d]=%g, ey[%d]=%g\n", i, fX[i], i, fY[i], i, GetErrorX(i), i, GetErrorY(i));
    else
      std::printf("x[%d]=%g, y[%d]=%g\n", i, fX[i], i, fY[i]);
  }
}
