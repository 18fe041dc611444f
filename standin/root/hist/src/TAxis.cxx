#include "TAxis.h"

#include <cstring>

#include "THashList.h"
#include "TMath.h"
#include "TObjString.h"

ClassImp(TAxis)

TAxis::TAxis() { UpdateBinWidthCache(); }

TAxis::TAxis(Int_t nbins, Double_t xmin, Double_t xmax) { Set(nbins, xmin, xmax); }

TAxis::TAxis(Int_t nbins, const Double_t* xbins) { Set(nbins, xbins); }

TAxis::TAxis(const TAxis& axis) : TNamed(axis), TAttAxis(axis) { axis.Copy(*this); }

TAxis& TAxis::operator=(const TAxis& axis) {
  if (this != &axis) axis.Copy(*this);
  return *this;
}

TAxis::~TAxis() {
  delete fLabels;
  delete fModLabs;
}

void TAxis::Copy(TObject& obj) const {
  auto& axis = static_cast<TAxis&>(obj);
  if (&axis == this) return;
  TNamed::Copy(axis);
  static_cast<TAttAxis&>(axis) = static_cast<const TAttAxis&>(*this);
  axis.fNbins = fNbins;
  axis.fXmin = fXmin;
  axis.fXmax = fXmax;
  axis.fXbins = fXbins;
  axis.fFirst = fFirst;
  axis.fLast = fLast;
  axis.fBits2 = fBits2;
  axis.fTimeDisplay = fTimeDisplay;
  axis.fTimeFormat = fTimeFormat;
  axis.fInvWidth = fInvWidth;
  axis.CopyLabelsFrom(*this);
  // fParent stays: the copy belongs to whoever holds it.
}

TObject* TAxis::Clone(const char* newname) const {
  auto* axis = new TAxis(*this);
  if (newname && *newname) axis->SetName(newname);
  return axis;
}

void TAxis::CopyLabelsFrom(const TAxis& axis) {
  delete fLabels;
  fLabels = nullptr;
  if (!axis.fLabels) return;
  fLabels = new THashList();
  fLabels->SetOwner();
  for (TObject* obj : *axis.fLabels) {
    auto* label = new TObjString(static_cast<TObjString*>(obj)->GetName());
    label->SetUniqueID(obj->GetUniqueID());
    fLabels->Add(label);
  }
}

void TAxis::Set(Int_t nbins, Double_t xmin, Double_t xmax) {
  fNbins = nbins;
  fXmin = xmin;
  fXmax = xmax;
  if (fXbins.fN > 0) fXbins.Set(0);
  UpdateBinWidthCache();
}

void TAxis::Set(Int_t nbins, const Double_t* xbins) {
  fNbins = nbins;
  fXbins.Set(nbins + 1, xbins);
  for (Int_t i = 0; i < nbins; ++i) {
    if (fXbins.fArray[i] > fXbins.fArray[i + 1]) {
      ::Error("TAxis::Set", "bins must be in increasing order");
      break;
    }
  }
  fXmin = fXbins.fArray[0];
  fXmax = fXbins.fArray[nbins];
  UpdateBinWidthCache();
}

void TAxis::Set(Int_t nbins, const Float_t* xbins) {
  TArrayD edges(nbins + 1);
  for (Int_t i = 0; i <= nbins; ++i) edges.fArray[i] = xbins[i];
  Set(nbins, edges.fArray);
}

void TAxis::UpdateBinWidthCache() {
  fInvWidth = (fNbins > 0 && fXmax > fXmin) ? fNbins / (fXmax - fXmin) : 0;
}

Int_t TAxis::FindVariableBin(Double_t x) const {
  const Int_t bin = 1 + static_cast<Int_t>(TMath::BinarySearch<Double_t>(fXbins.fN, fXbins.fArray, x));
  return bin > fNbins ? fNbins : bin;
}

Int_t TAxis::FindFixBin(const char* label) const {
  if (!fLabels || !label) return -1;
  for (TObject* obj : *fLabels) {
    if (std::strcmp(obj->GetName(), label) == 0) return static_cast<Int_t>(obj->GetUniqueID());
  }
  return -1;
}

Double_t TAxis::GetBinCenter(Int_t bin) const {
  if (!fXbins.fN || bin < 1 || bin > fNbins) {
    const Double_t width = (fXmax - fXmin) / fNbins;
    return fXmin + (bin - 1) * width + 0.5 * width;
  }
  return 0.5 * (fXbins.fArray[bin - 1] + fXbins.fArray[bin]);
}

Double_t TAxis::GetBinLowEdge(Int_t bin) const {
  if (!fXbins.fN || bin < 1 || bin > fNbins + 1) {
    const Double_t width = (fXmax - fXmin) / fNbins;
    return fXmin + (bin - 1) * width;
  }
  return fXbins.fArray[bin - 1];
}

Double_t TAxis::GetBinUpEdge(Int_t bin) const {
  if (!fXbins.fN || bin < 1 || bin > fNbins) {
    const Double_t width = (fXmax - fXmin) / fNbins;
    return fXmin + bin * width;
  }
  return fXbins.fArray[bin];
}

Double_t TAxis::GetBinWidth(Int_t bin) const {
  if (fNbins <= 0) return 0;
  if (!fXbins.fN) return (fXmax - fXmin) / fNbins;
  if (bin > fNbins) bin = fNbins;
  if (bin < 1) bin = 1;
  return fXbins.fArray[bin] - fXbins.fArray[bin - 1];
}

void TAxis::GetLowEdge(Double_t* edge) const {
  for (Int_t bin = 1; bin <= fNbins; ++bin) edge[bin - 1] = GetBinLowEdge(bin);
}

void TAxis::GetCenter(Double_t* center) const {
  for (Int_t bin = 1; bin <= fNbins; ++bin) center[bin - 1] = GetBinCenter(bin);
}

const char* TAxis::GetBinLabel(Int_t bin) const {
  if (!fLabels || bin <= 0 || bin > fNbins) return "";
  for (TObject* obj : *fLabels) {
    if (obj->GetUniqueID() == static_cast<UInt_t>(bin)) return obj->GetName();
  }
  return "";
}

void TAxis::SetBinLabel(Int_t bin, const char* label) {
  if (bin <= 0 || bin > fNbins) {
    ::Error("TAxis::SetBinLabel", "Illegal bin number: %d", bin);
    return;
  }
  if (!fLabels) {
    fLabels = new THashList();
    fLabels->SetOwner();
  }
  for (TObject* obj : *fLabels) {
    if (obj->GetUniqueID() == static_cast<UInt_t>(bin)) {
      static_cast<TObjString*>(obj)->SetString(label);
      fLabels->Rehash();  // the name index still holds the old label
      return;
    }
  }
  auto* obj = new TObjString(label);
  obj->SetUniqueID(static_cast<UInt_t>(bin));
  fLabels->Add(obj);
}

Int_t TAxis::GetNlabels() const { return fLabels ? fLabels->GetSize() : 0; }

void TAxis::SetRange(Int_t first, Int_t last) {
  if (last < first || (first < 0 && last < 0) || (first == 0 && last == 0)) {
    fFirst = 0;
    fLast = 0;
    SetBit(kAxisRange, kFALSE);
    return;
  }
  fFirst = first < 0 ? 0 : first;
  fLast = last > fNbins + 1 ? fNbins + 1 : last;
  SetBit(kAxisRange, kTRUE);
}

void TAxis::SetRangeUser(Double_t ufirst, Double_t ulast) {
  Int_t first = FindFixBin(ufirst);
  Int_t last = FindFixBin(ulast);
  // A bound that falls exactly on an edge does not pull in the neighbouring bin.
  if (GetBinUpEdge(first) <= ufirst) ++first;
  if (last > first && GetBinLowEdge(last) >= ulast) --last;
  SetRange(first, last);
}

void TAxis::SetLimits(Double_t xmin, Double_t xmax) {
  fXmin = xmin;
  fXmax = xmax;
  UpdateBinWidthCache();
}
