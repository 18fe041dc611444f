#include "TH3.h"

#include <cmath>

ClassImp(TAtt3D)
ClassImp(TH3)
ClassImp(TH3F)
ClassImp(TH3D)

TH3::TH3() { fDimension = 3; }

TH3::TH3(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
         Double_t ylow, Double_t yup, Int_t nbinsz, Double_t zlow, Double_t zup)
    : TH1(name, title, nbinsx, xlow, xup) {
  BuildAxis("TH3", fYaxis, nbinsy, ylow, yup);
  BuildAxis("TH3", fZaxis, nbinsz, zlow, zup);
  fDimension = 3;
  fNcells = (fXaxis.GetNbins() + 2) * (nbinsy + 2) * (nbinsz + 2);
}

TH3::TH3(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
         const Double_t* ybins, Int_t nbinsz, const Double_t* zbins)
    : TH1(name, title, nbinsx, xbins) {
  CheckAxisArguments("TH3", nbinsy, 0, 1);
  CheckAxisArguments("TH3", nbinsz, 0, 1);
  if (ybins) fYaxis.Set(nbinsy, ybins);
  else fYaxis.Set(nbinsy, 0, 1);
  if (zbins) fZaxis.Set(nbinsz, zbins);
  else fZaxis.Set(nbinsz, 0, 1);
  fDimension = 3;
  fNcells = (fXaxis.GetNbins() + 2) * (nbinsy + 2) * (nbinsz + 2);
}

TH3::~TH3() = default;

Int_t TH3::Fill(Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TH3::Fill(Double_t, Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TH3::Fill(const char*, Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TH3::Fill(Double_t x, Double_t y, Double_t z) { return Fill(x, y, z, 1.0); }

Int_t TH3::Fill(Double_t x, Double_t y, Double_t z, Double_t w) {
  // Generic path through the virtual accessors; TH3F and TH3D use Fill3D.
  ++fEntries;
  const Int_t bx = fXaxis.FindFixBin(x);
  const Int_t by = fYaxis.FindFixBin(y);
  const Int_t bz = fZaxis.FindFixBin(z);
  const Int_t bin = bx + (fXaxis.GetNbins() + 2) * (by + (fYaxis.GetNbins() + 2) * bz);
  FillCellGeneric(bin, w);
  return CountFill3D(bx, by, bz, bin, x, y, z, w);
}

Int_t TH3::GetBin(Int_t binx, Int_t biny, Int_t binz) const {
  const Int_t ofy = fYaxis.GetNbins() + 1;
  const Int_t ofz = fZaxis.GetNbins() + 1;
  if (biny < 0) biny = 0;
  if (biny > ofy) biny = ofy;
  if (binz < 0) binz = 0;
  if (binz > ofz) binz = ofz;
  return TH1::GetBin(binx) + (fXaxis.GetNbins() + 2) * (biny + (fYaxis.GetNbins() + 2) * binz);
}

Double_t TH3::IntegralAndError(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                               Double_t& err, Option_t* option) const {
  ClampBinRange(fXaxis, binx1, binx2);
  ClampBinRange(fYaxis, biny1, biny2);
  ClampBinRange(fZaxis, binz1, binz2);
  return SumCells(binx1, binx2, biny1, biny2, binz1, binz2, err, option);
}

Double_t TH3::Integral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                       Option_t* option) const {
  Double_t err = 0;
  return IntegralAndError(binx1, binx2, biny1, biny2, binz1, binz2, err, option);
}

Double_t TH3::Integral(Option_t* option) const {
  return Integral(fXaxis.GetFirst(), fXaxis.GetLast(), fYaxis.GetFirst(), fYaxis.GetLast(), fZaxis.GetFirst(),
                  fZaxis.GetLast(), option);
}

void TH3::GetStats(Double_t* stats) const {
  TH1::GetStats(stats);  // everything from the bins, or the sums of weights and of x
  if (StatsFromBins()) return;
  stats[4] = fTsumwy;
  stats[5] = fTsumwy2;
  stats[6] = fTsumwxy;
  stats[7] = fTsumwz;
  stats[8] = fTsumwz2;
  stats[9] = fTsumwxz;
  stats[10] = fTsumwyz;
}

void TH3::PutStats(Double_t* stats) {
  TH1::PutStats(stats);
  fTsumwy = stats[4];
  fTsumwy2 = stats[5];
  fTsumwxy = stats[6];
  fTsumwz = stats[7];
  fTsumwz2 = stats[8];
  fTsumwxz = stats[9];
  fTsumwyz = stats[10];
}

void TH3::Reset(Option_t* option) {
  TH1::Reset(option);
  if (ResetKeepsSums(option)) return;
  fTsumwy = fTsumwy2 = fTsumwxy = 0;
  fTsumwz = fTsumwz2 = fTsumwxz = fTsumwyz = 0;
}

void TH3::Copy(TObject& obj) const {
  TH1::Copy(obj);
  auto& h = static_cast<TH3&>(obj);
  h.fTsumwy = fTsumwy;
  h.fTsumwy2 = fTsumwy2;
  h.fTsumwxy = fTsumwxy;
  h.fTsumwz = fTsumwz;
  h.fTsumwz2 = fTsumwz2;
  h.fTsumwxz = fTsumwxz;
  h.fTsumwyz = fTsumwyz;
}
