#include "TProfile.h"

#include <cmath>

ClassImp(TProfile)

TProfile::TProfile() = default;

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Option_t* option)
    : TH1D(name, title, nbinsx, xlow, xup) {
  BuildProfile(0, 0, option);
}

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Double_t ylow,
                   Double_t yup, Option_t* option)
    : TH1D(name, title, nbinsx, xlow, xup) {
  BuildProfile(ylow, yup, option);
}

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Option_t* option)
    : TH1D(name, title, nbinsx, xbins) {
  BuildProfile(0, 0, option);
}

void TProfile::BuildProfile(Double_t ymin, Double_t ymax, Option_t* option) {
  fYmin = ymin;
  fYmax = ymax;
  SetErrorOption(option);
  // A profile always keeps Σw·y² (in fSumw2) and Σw per bin; Σw² only when asked.
  fSumw2Implicit = kFALSE;
  fSumw2.Set(fNcells);
  fBinEntries.Set(fNcells);
  if (GetDefaultSumw2()) fBinSumw2.Set(fNcells);
}

TProfile::TProfile(const TProfile& profile) : TH1D() { profile.Copy(*this); }

TProfile& TProfile::operator=(const TProfile& profile) {
  if (this != &profile) profile.Copy(*this);
  return *this;
}

TProfile::~TProfile() = default;

void TProfile::Copy(TObject& obj) const {
  TH1D::Copy(obj);
  auto& p = static_cast<TProfile&>(obj);
  p.fBinEntries = fBinEntries;
  p.fErrorMode = fErrorMode;
  p.fYmin = fYmin;
  p.fYmax = fYmax;
  p.fTsumwy = fTsumwy;
  p.fTsumwy2 = fTsumwy2;
  p.fBinSumw2 = fBinSumw2;
}

Int_t TProfile::Fill(Double_t) {
  Error("Fill", "Fill(Double_t) may not be used with a profile: use Fill(x, y)");
  return -1;
}

Int_t TProfile::Fill(Double_t x, Double_t y, Double_t w) {
  if (fYmin != fYmax && (y < fYmin || y > fYmax || std::isnan(y))) return -1;
  if (w != 1 && !fBinSumw2.fN && !TestBit(kIsNotW)) Sumw2();
  ++fEntries;
  const Int_t bin = fXaxis.FindFixBin(x);
  fArray[bin] += w * y;
  fSumw2.fArray[bin] += w * y * y;
  fBinEntries.fArray[bin] += w;
  if (fBinSumw2.fN) fBinSumw2.fArray[bin] += w * w;
  if (CountFill1D(bin, x, w) < 0) return -1;
  fTsumwy += w * y;
  fTsumwy2 += w * y * y;
  return bin;
}

Double_t TProfile::GetBinEntries(Int_t bin) const {
  if (bin < 0 || bin >= fNcells) return 0;
  return fBinEntries.fArray[bin];
}

Double_t TProfile::GetBinEffectiveEntries(Int_t bin) const {
  if (bin < 0 || bin >= fNcells) return 0;
  const Double_t sumw = fBinEntries.fArray[bin];
  if (!fBinSumw2.fN) return sumw;
  const Double_t sumw2 = fBinSumw2.fArray[bin];
  return sumw2 > 0 ? sumw * sumw / sumw2 : 0;
}

void TProfile::SetBinEntries(Int_t bin, Double_t w) {
  if (bin >= 0 && bin < fNcells) fBinEntries.fArray[bin] = w;
}

Double_t TProfile::GetBinError(Int_t bin) const {
  if (fNcells <= 0) return 0;
  if (bin < 0) bin = 0;
  if (bin >= fNcells) bin = fNcells - 1;
  const Double_t sum = fBinEntries.fArray[bin];
  if (sum == 0) return 0;
  if (fErrorMode == kERRORSPREADG) return 1 / std::sqrt(sum);
  const Double_t mean = fArray[bin] / sum;
  const Double_t spread = std::sqrt(std::fabs(fSumw2.fArray[bin] / sum - mean * mean));
  const Double_t neff = GetBinEffectiveEntries(bin);
  if (fErrorMode == kERRORSPREAD) return spread;
  if (fErrorMode == kERRORSPREADI && spread == 0) return 1 / std::sqrt(12 * neff);
  return neff > 0 ? spread / std::sqrt(neff) : 0;
}

void TProfile::SetErrorOption(Option_t* option) {
  TString opt = option ? option : "";
  opt.ToLower();
  fErrorMode = kERRORMEAN;
  if (opt.Contains("s")) fErrorMode = kERRORSPREAD;
  if (opt.Contains("i")) fErrorMode = kERRORSPREADI;
  if (opt.Contains("g")) fErrorMode = kERRORSPREADG;
}

Option_t* TProfile::GetErrorOption() const {
  switch (fErrorMode) {
    case kERRORSPREAD: return "s";
    case kERRORSPREADI: return "i";
    case kERRORSPREADG: return "g";
    default: return "";
  }
}

void TProfile::GetStats(Double_t* stats) const {
  if (StatsFromBins()) {
    for (Int_t i = 0; i < kNstat; ++i) stats[i] = 0;
    Int_t first, last;
    StatRange(fXaxis, first, last);
    for (Int_t bin = first; bin <= last; ++bin) {
      const Double_t w = fBinEntries.fArray[bin];
      const Double_t w2 = fBinSumw2.fN ? fBinSumw2.fArray[bin] : w;
      const Double_t x = fXaxis.GetBinCenter(bin);
      stats[0] += w;
      stats[1] += w2;
      stats[2] += w * x;
      stats[3] += w * x * x;
      stats[4] += fArray[bin];
      stats[5] += fSumw2.fArray[bin];
    }
    return;
  }
  stats[0] = fTsumw;
  stats[1] = fTsumw2;
  stats[2] = fTsumwx;
  stats[3] = fTsumwx2;
  stats[4] = fTsumwy;
  stats[5] = fTsumwy2;
}

void TProfile::PutStats(Double_t* stats) {
  TH1::PutStats(stats);
  fTsumwy = stats[4];
  fTsumwy2 = stats[5];
}

void TProfile::Reset(Option_t* option) {
  TH1D::Reset(option);
  fBinEntries.Reset();
  fBinSumw2.Reset();
  if (ResetKeepsSums(option)) return;
  fTsumwy = 0;
  fTsumwy2 = 0;
}

void TProfile::Scale(Double_t c1, Option_t*) {
  fScaling = kTRUE;
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    fArray[bin] *= c1;
    fSumw2.fArray[bin] *= c1 * c1;
  }
  fTsumwy *= c1;
  fTsumwy2 *= c1 * c1;
  SetMinimum();
  SetMaximum();
  fScaling = kFALSE;
}

Bool_t TProfile::Add(const TH1* h1, Double_t c1) {
  const auto* p = dynamic_cast<const TProfile*>(h1);
  if (!p) {
    Error("Add", "Attempt to add a non-profile object");
    return kFALSE;
  }
  if (!CheckConsistency(this, p, "Add")) return kFALSE;
  if (p->fBinSumw2.fN && !fBinSumw2.fN) Sumw2();
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    fArray[bin] += c1 * p->fArray[bin];
    fSumw2.fArray[bin] += c1 * p->fSumw2.fArray[bin];
    fBinEntries.fArray[bin] += c1 * p->fBinEntries.fArray[bin];
    if (fBinSumw2.fN)
      fBinSumw2.fArray[bin] += c1 * c1 * (p->fBinSumw2.fN ? p->fBinSumw2.fArray[bin] : p->fBinEntries.fArray[bin]);
  }
  Double_t s1[kNstat] = {0}, s2[kNstat] = {0};
  GetStats(s1);
  p->GetStats(s2);
  for (Int_t i = 0; i < kNstat; ++i) s1[i] += (i == 1 ? c1 * c1 : c1) * s2[i];
  PutStats(s1);
  SetEntries(std::fabs(GetEntries() + c1 * p->GetEntries()));
  return kTRUE;
}

void TProfile::Sumw2(Bool_t flag) {
  if (!flag) {
    fBinSumw2.Set(0);
    return;
  }
  if (fBinSumw2.fN == fNcells) {
    if (!GetDefaultSumw2()) Warning("Sumw2", "Sum of squares of profile bin weights structure already created");
    return;
  }
  fBinSumw2.Set(fNcells);
  // Unit weights so far: Σw² equals Σw.
  for (Int_t bin = 0; bin < fNcells; ++bin) fBinSumw2.fArray[bin] = fBinEntries.fArray[bin];
}
