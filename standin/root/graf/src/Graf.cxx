#include "TBox.h"
#include "TLatex.h"
#include "TLine.h"
#include "TMarker.h"
#include "TPolyLine.h"
#include "TPolyMarker.h"
#include "TText.h"

ClassImp(TBox)
ClassImp(TLine)
ClassImp(TPolyLine)
ClassImp(TMarker)
ClassImp(TPolyMarker)
ClassImp(TText)
ClassImp(TLatex)

TBox& TBox::operator=(const TBox& other) {
  if (this != &other) {
    TObject::operator=(other);
    TAttLine::operator=(other);
    TAttFill::operator=(other);
    CopyPoints(other);
  }
  return *this;
}

// The Draw* helpers make a copy that the pad deletes when it is cleared.
TBox* TBox::DrawBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  auto* box = new TBox(x1, y1, x2, y2);
  TAttLine::Copy(*box);
  TAttFill::Copy(*box);
  box->SetBit(kCanDelete);
  box->AppendPad();
  return box;
}

TLine* TLine::DrawLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  auto* line = new TLine(x1, y1, x2, y2);
  TAttLine::Copy(*line);
  line->SetBit(kCanDelete);
  line->AppendPad();
  return line;
}

TText* TText::DrawText(Double_t x, Double_t y, const char* text) {
  auto* t = new TText(x, y, text);
  TAttText::Copy(*t);
  t->SetBit(kCanDelete);
  t->AppendPad();
  return t;
}

TLatex* TLatex::DrawLatex(Double_t x, Double_t y, const char* text) {
  auto* t = new TLatex(x, y, text);
  TAttText::Copy(*t);
  t->SetBit(kCanDelete);
  t->AppendPad();
  return t;
}

TPolyLine::TPolyLine(Int_t n, const Double_t* x, const Double_t* y, Option_t* option) : TPolyLine(n, option) {
  for (Int_t i = 0; i < GetN(); ++i) {
    fX[i] = x ? x[i] : 0;
    fY[i] = y ? y[i] : 0;
  }
}

void TPolyLine::SetPoint(Int_t i, Double_t x, Double_t y) {
  if (i < 0) return;
  if (static_cast<size_t>(i) >= fX.size()) {
    fX.resize(i + 1, 0);
    fY.resize(i + 1, 0);
  }
  fX[i] = x;
  fY[i] = y;
}

void TPolyLine::SetPolyLine(Int_t n) {
  fX.resize(n > 0 ? n : 0, 0);
  fY.resize(n > 0 ? n : 0, 0);
}

void TPolyMarker::SetPoint(Int_t i, Double_t x, Double_t y) {
  if (i < 0) return;
  if (static_cast<size_t>(i) >= fX.size()) {
    fX.resize(i + 1, 0);
    fY.resize(i + 1, 0);
  }
  fX[i] = x;
  fY[i] = y;
}

void TPolyMarker::SetPolyMarker(Int_t n) {
  fX.resize(n > 0 ? n : 0, 0);
  fY.resize(n > 0 ? n : 0, 0);
}
