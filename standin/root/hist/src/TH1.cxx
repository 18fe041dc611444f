#include "TH1.h"

#include <cmath>
#include <cstdio>

#include "Fitter.h"
#include "RootPrimitiveCleanup.h"
#include "TDirectory.h"
#include "TF1.h"
#include "TList.h"
#include "TMath.h"
#include "TROOT.h"

ClassImp(TH1)
ClassImp(TH1F)
ClassImp(TH1D)
ClassImp(TH1I)

Bool_t TH1::fgAddDirectory = kTRUE;
Bool_t TH1::fgStatOverflows = kFALSE;
Bool_t TH1::fgDefaultSumw2 = kFALSE;

namespace {

// gaus, landau, expo and pol0..pol9: the functions Fit("name") creates on demand.
bool IsPredefinedFunction(const char* name) {
  const TString n = name;
  return n == "gaus" || n == "landau" || n == "expo" ||
         (n.Length() == 4 && n.BeginsWith("pol") && n[3] >= '0' && n[3] <= '9');
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------

TH1::TH1() { AdoptAxes(); }

void TH1::AdoptAxes() {
  fXaxis.SetName("xaxis");
  fYaxis.SetName("yaxis");
  fZaxis.SetName("zaxis");
  fXaxis.SetParent(this);
  fYaxis.SetParent(this);
  fZaxis.SetParent(this);
}

TH1::TH1(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup) : TNamed(name, title) {
  BuildAxis("TH1", fXaxis, nbinsx, xlow, xup);
  Build();
}

TH1::TH1(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins) : TNamed(name, title) {
  BuildAxis("TH1", fXaxis, nbinsx, xbins);
  Build();
}

TH1::TH1(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins) : TNamed(name, title) {
  BuildAxis("TH1", fXaxis, nbinsx, xbins);
  Build();
}

void TH1::CheckAxisArguments(const char* where, Int_t& nbins, Double_t xlow, Double_t xup) {
  if (nbins <= 0) {
    ::Warning(where, "nbins is <=0 - set to nbins = 1");
    nbins = 1;
  }
  if (!(xlow < xup)) {
    ::Warning(where, "xlow >= xup (%g, %g): automatic binning is not supported, every entry goes to "
                     "the underflow or overflow", xlow, xup);
  }
}

void TH1::Build() {
  fNcells = fXaxis.GetNbins() + 2;
  AdoptAxes();
  SetLineColor(602);  // ROOT's default style for histograms: dark blue line, no fill
  SetFillColor(0);
  SetTitle(fTitle.Data());
  if (fgAddDirectory && gDirectory) {
    fDirectory = gDirectory;
    fDirectory->Append(this, kTRUE);
  }
  fSumw2Implicit = fgDefaultSumw2;
}

TH1::~TH1() {
  if (TestBit(kMustCleanup)) ROOT::Internal::NotifyPrimitiveDeleted(this);
  delete[] fIntegral;
  delete[] fBuffer;
  if (fFunctions) {
    fFunctions->Delete();
    delete fFunctions;
  }
  if (fDirectory) fDirectory->Remove(this);
}

void TH1::Copy(TObject& obj) const {
  auto& h = static_cast<TH1&>(obj);
  if (&h == this) return;
  if (h.fDirectory) {
    h.fDirectory->Remove(&h);
    h.fDirectory = nullptr;
  }
  TNamed::Copy(h);
  static_cast<TAttLine&>(h) = *this;
  static_cast<TAttFill&>(h) = *this;
  static_cast<TAttMarker&>(h) = *this;
  h.fNcells = fNcells;
  h.fXaxis = fXaxis;
  h.fYaxis = fYaxis;
  h.fZaxis = fZaxis;
  h.fXaxis.SetParent(&h);
  h.fYaxis.SetParent(&h);
  h.fZaxis.SetParent(&h);
  h.fBarOffset = fBarOffset;
  h.fBarWidth = fBarWidth;
  h.fEntries = fEntries;
  h.fTsumw = fTsumw;
  h.fTsumw2 = fTsumw2;
  h.fTsumwx = fTsumwx;
  h.fTsumwx2 = fTsumwx2;
  h.fMaximum = fMaximum;
  h.fMinimum = fMinimum;
  h.fNormFactor = fNormFactor;
  h.fContour = fContour;
  h.fSumw2 = fSumw2;
  h.fSumw2Implicit = fSumw2Implicit;
  h.fOption = fOption;
  h.fDimension = fDimension;
  h.fBinStatErrOpt = fBinStatErrOpt;
  h.fStatOverflows = fStatOverflows;
  delete[] h.fIntegral;
  h.fIntegral = nullptr;
  if (h.fFunctions) h.fFunctions->Delete();
  if (fFunctions) {
    for (TObject* f : *fFunctions) h.GetListOfFunctions()->Add(f->Clone());
  }
  if (fgAddDirectory && gDirectory) {
    gDirectory->Append(&h);
    h.fDirectory = gDirectory;
  }
}

TObject* TH1::Clone(const char* newname) const {
  auto* obj = static_cast<TH1*>(IsA()->New());
  if (!obj) {
    Error("Clone", "class %s cannot be default-constructed", ClassName());
    return nullptr;
  }
  Copy(*obj);
  if (newname && *newname) obj->SetName(newname);
  return obj;
}

// ---- Names, titles, ownership ----------------------------------------------------------

void TH1::SetTitle(const char* title) {
  // "#;" stands for a literal semicolon in any part.
  TString text = title ? title : "";
  text.ReplaceAll("#;", "\x01");
  TString parts[4];
  Int_t nparts = 0;
  Ssiz_t start = 0;
  for (;;) {
    const Ssiz_t sc = nparts < 3 ? text.Index(";", start) : kNPOS;
    if (sc == kNPOS) {
      parts[nparts++] = text(start, text.Length() - start);
      break;
    }
    parts[nparts++] = text(start, sc - start);
    start = sc + 1;
  }
  for (Int_t i = 0; i < nparts; ++i) parts[i].ReplaceAll("\x01", i == 0 ? "#;" : ";");
  fTitle = parts[0];
  if (nparts > 1) fXaxis.SetTitle(parts[1].Data());
  if (nparts > 2) fYaxis.SetTitle(parts[2].Data());
  if (nparts > 3) fZaxis.SetTitle(parts[3].Data());
}

void TH1::SetName(const char* name) {
  // The directory finds objects by name: re-register under the new one.
  if (fDirectory) fDirectory->Remove(this);
  fName = name;
  if (fDirectory) fDirectory->Append(this);
}

void TH1::SetNameTitle(const char* name, const char* title) {
  SetName(name);
  SetTitle(title);
}

void TH1::SetDirectory(TDirectory* dir) {
  if (fDirectory == dir) return;
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = dir;
  if (fDirectory) fDirectory->Append(this);
}

void TH1::AddDirectory(Bool_t add) { fgAddDirectory = add; }
Bool_t TH1::AddDirectoryStatus() { return fgAddDirectory; }
void TH1::SetDefaultSumw2(Bool_t sumw2) { fgDefaultSumw2 = sumw2; }
Bool_t TH1::GetDefaultSumw2() { return fgDefaultSumw2; }
void TH1::StatOverflows(Bool_t flag) { fgStatOverflows = flag; }

void TH1::SetNdivisions(Int_t n, Option_t* axis) {
  TString opt = axis ? axis : "X";
  opt.ToUpper();
  if (opt.Contains("X")) fXaxis.SetNdivisions(n);
  if (opt.Contains("Y")) fYaxis.SetNdivisions(n);
  if (opt.Contains("Z")) fZaxis.SetNdivisions(n);
}

TList* TH1::GetListOfFunctions() const {
  if (!fFunctions) {
    fFunctions = new TList();
    fFunctions->SetOwner();
  }
  return fFunctions;
}

TF1* TH1::GetFunction(const char* name) const {
  return fFunctions ? dynamic_cast<TF1*>(fFunctions->FindObject(name)) : nullptr;
}

void TH1::Print(Option_t* option) const {
  std::printf("TH1.Print Name  = %s, Entries= %d, Total sum= %g\n", GetName(), Int_t(fEntries), GetSumOfWeights());
  TString opt = option ? option : "";
  opt.ToLower();
  if (!opt.Contains("all") && !opt.Contains("range")) return;
  Int_t first = 0, last = fXaxis.GetNbins() + 1;
  if (opt.Contains("range")) {
    first = fXaxis.GetFirst();
    last = fXaxis.GetLast();
  }
  for (Int_t binz = 0; binz <= (fDimension > 2 ? fZaxis.GetNbins() + 1 : 0); ++binz) {
    for (Int_t biny = 0; biny <= (fDimension > 1 ? fYaxis.GetNbins() + 1 : 0); ++biny) {
      for (Int_t binx = first; binx <= last; ++binx) {
        const Int_t bin = GetBin(binx, biny, binz);
        std::printf(" fSumw[%d]=%g, x=%g, error=%g\n", bin, RetrieveBinContent(bin), fXaxis.GetBinCenter(binx),
                    GetBinError(bin));
      }
    }
  }
}

// ---- Filling ---------------------------------------------------------------------------

Int_t TH1::Fill(Double_t x) { return FillGeneric(x, 1.0); }

Int_t TH1::Fill(Double_t x, Double_t w) { return FillGeneric(x, w); }

Int_t TH1::FillGeneric(Double_t x, Double_t w) {
  ++fEntries;
  const Int_t bin = fXaxis.FindFixBin(x);
  FillCellGeneric(bin, w);
  return CountFill1D(bin, x, w);
}

void TH1::FillCellGeneric(Int_t bin, Double_t w) {
  if (w != 1 && !fSumw2.fN) SwitchOnSumw2ForWeights();
  MaterializeSumw2();
  if (fSumw2.fN) fSumw2.fArray[bin] += w * w;
  AddBinContent(bin, w);
}

Int_t TH1::Fill(const char* name, Double_t w) {
  ++fEntries;
  const Int_t bin = fXaxis.FindFixBin(name);
  if (bin < 0) return -1;
  FillCellGeneric(bin, w);
  return CountFill1D(bin, fXaxis.GetBinCenter(bin), w);
}

void TH1::FillN(Int_t ntimes, const Double_t* x, const Double_t* w, Int_t stride) {
  for (Int_t i = 0; i < ntimes; i += stride) Fill(x[i], w ? w[i] : 1.0);
}

void TH1::AddBinContent(Int_t bin) { AddBinContent(bin, 1.0); }

void TH1::AddBinContent(Int_t bin, Double_t w) {
  MaterializeSumw2();
  UpdateBinContent(bin, RetrieveBinContent(bin) + w);
}

void TH1::SwitchOnSumw2ForWeights() {
  if (!fSumw2Implicit && !TestBit(kIsNotW)) Sumw2();
  MaterializeSumw2();  // the weights' squares must be kept from now on
}

// ---- Bins ------------------------------------------------------------------------------

Int_t TH1::GetBin(Int_t binx, Int_t, Int_t) const {
  const Int_t ofx = fXaxis.GetNbins() + 1;
  if (binx < 0) binx = 0;
  if (binx > ofx) binx = ofx;
  return binx;
}

void TH1::GetBinXYZ(Int_t binglobal, Int_t& binx, Int_t& biny, Int_t& binz) const {
  const Int_t nx = fXaxis.GetNbins() + 2;
  const Int_t ny = fYaxis.GetNbins() + 2;
  binx = binglobal % nx;
  biny = fDimension > 1 ? ((binglobal - binx) / nx) % ny : 0;
  binz = fDimension > 2 ? ((binglobal - binx) / nx - biny) / ny : 0;
}

Int_t TH1::FindFixBin(Double_t x, Double_t y, Double_t z) const {
  const Int_t bx = fXaxis.FindFixBin(x);
  if (fDimension == 1) return bx;
  const Int_t by = fYaxis.FindFixBin(y);
  if (fDimension == 2) return GetBin(bx, by);
  return GetBin(bx, by, fZaxis.FindFixBin(z));
}

Int_t TH1::FindBin(Double_t x, Double_t y, Double_t z) { return FindFixBin(x, y, z); }

Double_t TH1::GetBinContent(Int_t bin) const {
  if (fNcells <= 0) return 0;
  if (bin < 0) bin = 0;
  if (bin >= fNcells) bin = fNcells - 1;
  return RetrieveBinContent(bin);
}

void TH1::SetBinContent(Int_t bin, Double_t content) {
  ++fEntries;
  fTsumw = 0;
  if (bin < 0 || bin >= fNcells) return;
  MaterializeSumw2();
  UpdateBinContent(bin, content);
}

void TH1::SetBinContent(Int_t binx, Int_t biny, Double_t content) { SetBinContent(GetBin(binx, biny), content); }

void TH1::SetBinContent(Int_t binx, Int_t biny, Int_t binz, Double_t content) {
  SetBinContent(GetBin(binx, biny, binz), content);
}

Double_t TH1::GetBinErrorSqUnchecked(Int_t bin) const {
  if (fSumw2.fN) return fSumw2.fArray[bin];
  return std::fabs(RetrieveBinContent(bin));
}

Double_t TH1::GetBinError(Int_t bin) const {
  if (fNcells <= 0) return 0;
  if (bin < 0) bin = 0;
  if (bin >= fNcells) bin = fNcells - 1;
  return std::sqrt(GetBinErrorSqUnchecked(bin));
}

void TH1::SetBinError(Int_t bin, Double_t error) {
  if (bin < 0 || bin >= fNcells) return;
  if (!GetSumw2N()) Sumw2();
  MaterializeSumw2();
  fSumw2.fArray[bin] = error * error;
  fBinStatErrOpt = kNormal;
}

void TH1::SetBinError(Int_t binx, Int_t biny, Double_t error) { SetBinError(GetBin(binx, biny), error); }

void TH1::SetBinError(Int_t binx, Int_t biny, Int_t binz, Double_t error) {
  SetBinError(GetBin(binx, biny, binz), error);
}

// ---- Sums of squared weights -----------------------------------------------------------

void TH1::Sumw2(Bool_t flag) {
  if (!flag) {
    fSumw2Implicit = kFALSE;
    if (fSumw2.fN) fSumw2.Set(0);
    return;
  }
  if (fNcells > 0 && GetSumw2N() == fNcells) {
    if (!fgDefaultSumw2) Warning("Sumw2", "Sum of squares of weights structure already created");
    return;
  }
  // Σw² starts as |contents| (nothing when there are no entries yet). When that equals the
  // contents exactly it is kept implicitly until the two would differ.
  Bool_t anyNegative = kFALSE, anyNonZero = kFALSE, anyInexact = kFALSE;
  for (Int_t i = 0; i < fNcells; ++i) {
    const Double_t c = RetrieveBinContent(i);
    if (c != 0) anyNonZero = kTRUE;
    if (c < 0) anyNegative = kTRUE;
    if (c >= 16777216.0) anyInexact = kTRUE;
  }
  if (!anyNonZero || (fEntries > 0 && !anyNegative && !anyInexact)) {
    fSumw2Implicit = kTRUE;
    return;
  }
  fSumw2.Set(fNcells);
  if (fEntries > 0) {
    for (Int_t i = 0; i < fNcells; ++i) fSumw2.fArray[i] = std::fabs(RetrieveBinContent(i));
  }
}

void TH1::MaterializeSumw2() const {
  if (!fSumw2Implicit) return;
  fSumw2Implicit = kFALSE;
  fSumw2.Set(fNcells);
  for (Int_t i = 0; i < fNcells; ++i) fSumw2.fArray[i] = RetrieveBinContent(i);
}

TArrayD* TH1::GetSumw2() {
  MaterializeSumw2();
  return &fSumw2;
}

const TArrayD* TH1::GetSumw2() const {
  MaterializeSumw2();
  return &fSumw2;
}

// ---- Statistics ------------------------------------------------------------------------

void TH1::StatRange(const TAxis& axis, Int_t& first, Int_t& last) const {
  first = axis.GetFirst();
  last = axis.GetLast();
  if (GetStatOverflowsBehaviour() && !axis.TestBit(TAxis::kAxisRange)) {
    if (first == 1) first = 0;
    if (last == axis.GetNbins()) last = axis.GetNbins() + 1;
  }
}

Int_t TH1::BinningCells() const {
  Int_t n = fXaxis.GetNbins() + 2;
  if (fDimension > 1) n *= fYaxis.GetNbins() + 2;
  if (fDimension > 2) n *= fZaxis.GetNbins() + 2;
  return n;
}

void TH1::ComputeStatsFromBins(Double_t* stats) const {
  for (Int_t i = 0; i < kNstat; ++i) stats[i] = 0;
  Int_t x1, x2, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
  StatRange(fXaxis, x1, x2);
  if (fDimension > 1) StatRange(fYaxis, y1, y2);
  if (fDimension > 2) StatRange(fZaxis, z1, z2);
  for (Int_t bz = z1; bz <= z2; ++bz) {
    const Double_t z = fZaxis.GetBinCenter(bz);
    for (Int_t by = y1; by <= y2; ++by) {
      const Double_t y = fYaxis.GetBinCenter(by);
      for (Int_t bx = x1; bx <= x2; ++bx) {
        const Int_t bin = GetBin(bx, by, bz);
        const Double_t x = fXaxis.GetBinCenter(bx);
        const Double_t w = RetrieveBinContent(bin);
        stats[0] += w;
        stats[1] += GetBinErrorSqUnchecked(bin);
        stats[2] += w * x;
        stats[3] += w * x * x;
        if (fDimension > 1) {
          stats[4] += w * y;
          stats[5] += w * y * y;
          stats[6] += w * x * y;
        }
        if (fDimension > 2) {
          stats[7] += w * z;
          stats[8] += w * z * z;
          stats[9] += w * x * z;
          stats[10] += w * y * z;
        }
      }
    }
  }
}

Bool_t TH1::StatsFromBins() const {
  if (fTsumw == 0 && fEntries > 0) return kTRUE;
  if (fXaxis.TestBit(TAxis::kAxisRange)) return kTRUE;
  if (fDimension > 1 && fYaxis.TestBit(TAxis::kAxisRange)) return kTRUE;
  return fDimension > 2 && fZaxis.TestBit(TAxis::kAxisRange);
}

void TH1::GetStats(Double_t* stats) const {
  if (StatsFromBins()) {
    ComputeStatsFromBins(stats);
    return;
  }
  stats[0] = fTsumw;
  stats[1] = fTsumw2;
  stats[2] = fTsumwx;
  stats[3] = fTsumwx2;
}

void TH1::PutStats(Double_t* stats) {
  fTsumw = stats[0];
  fTsumw2 = stats[1];
  fTsumwx = stats[2];
  fTsumwx2 = stats[3];
}

void TH1::ResetStats() {
  Double_t stats[kNstat] = {0};
  fTsumw = 0;
  fEntries = 1;  // forces GetStats to read the bins
  GetStats(stats);
  PutStats(stats);
  fEntries = std::fabs(fTsumw);
  if (GetSumw2N() && fTsumw > 0 && fTsumw2 > 0) fEntries = stats[0] * stats[0] / stats[1];
}

Double_t TH1::GetEffectiveEntries() const {
  Double_t s[kNstat] = {0};
  GetStats(s);
  return s[1] ? s[0] * s[0] / s[1] : std::fabs(s[0]);
}

Bool_t TH1::IsStatAxis(Int_t axis) { return (axis >= 1 && axis <= 3) || (axis >= 11 && axis <= 13); }

void TH1::GetAxisSums(Int_t axis, Double_t& sumw, Double_t& sumwv, Double_t& sumwv2) const {
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  static const Int_t kSlot[3] = {2, 4, 7};
  const Int_t slot = kSlot[axis - 1];
  sumw = stats[0];
  sumwv = stats[slot];
  sumwv2 = stats[slot + 1];
}

Double_t TH1::GetMean(Int_t axis) const {
  if (!IsStatAxis(axis)) return 0;
  if (axis > 10) return GetMeanError(axis - 10);
  Double_t sumw, sumwv, sumwv2;
  GetAxisSums(axis, sumw, sumwv, sumwv2);
  return sumw == 0 ? 0 : sumwv / sumw;
}

Double_t TH1::GetStdDev(Int_t axis) const {
  if (!IsStatAxis(axis)) return 0;
  if (axis > 10) return GetStdDevError(axis - 10);
  Double_t sumw, sumwv, sumwv2;
  GetAxisSums(axis, sumw, sumwv, sumwv2);
  if (sumw == 0) return 0;
  const Double_t mean = sumwv / sumw;
  return std::sqrt(std::fabs(sumwv2 / sumw - mean * mean));
}

Double_t TH1::GetMeanError(Int_t axis) const {
  const Double_t neff = GetEffectiveEntries();
  return neff > 0 ? GetStdDev(axis) / std::sqrt(neff) : 0.0;
}

Double_t TH1::GetStdDevError(Int_t axis) const {
  const Double_t neff = GetEffectiveEntries();
  return neff > 0 ? GetStdDev(axis) / std::sqrt(2 * neff) : 0.0;
}

Double_t TH1::GetSumOfWeights() const {
  Double_t sum = 0;
  for (Int_t bz = 1; bz <= fZaxis.GetNbins(); ++bz)
    for (Int_t by = 1; by <= fYaxis.GetNbins(); ++by)
      for (Int_t bx = 1; bx <= fXaxis.GetNbins(); ++bx) sum += RetrieveBinContent(GetBin(bx, by, bz));
  return sum;
}

// ---- Whole-histogram operations --------------------------------------------------------

Bool_t TH1::CheckConsistency(const TH1* h1, const TH1* h2, const char* where) {
  if (h1->GetDimension() != h2->GetDimension()) {
    h1->Error(where, "Attempt to use histograms of different dimensions");
    return kFALSE;
  }
  const TAxis* a1[3] = {&h1->fXaxis, &h1->fYaxis, &h1->fZaxis};
  const TAxis* a2[3] = {&h2->fXaxis, &h2->fYaxis, &h2->fZaxis};
  for (Int_t i = 0; i < h1->GetDimension(); ++i) {
    if (a1[i]->GetNbins() != a2[i]->GetNbins()) {
      h1->Error(where, "Attempt to use histograms with different number of bins : nbins h1 = %d , nbins h2 = %d",
                a1[i]->GetNbins(), a2[i]->GetNbins());
      return kFALSE;
    }
    const auto differ = [](Double_t a, Double_t b) {
      return std::fabs(a - b) > 1e-12 * std::max(std::fabs(a), std::fabs(b));
    };
    if (differ(a1[i]->GetXmin(), a2[i]->GetXmin()) || differ(a1[i]->GetXmax(), a2[i]->GetXmax())) {
      h1->Error(where, "Attempt to use histograms with different axis limits");
      return kFALSE;
    }
    if (a1[i]->IsVariableBinSize() || a2[i]->IsVariableBinSize()) {
      for (Int_t b = 1; b <= a1[i]->GetNbins() + 1; ++b) {
        if (differ(a1[i]->GetBinLowEdge(b), a2[i]->GetBinLowEdge(b))) {
          h1->Error(where, "Attempt to use histograms with different bin limits");
          return kFALSE;
        }
      }
    }
  }
  return kTRUE;
}

void TH1::Scale(Double_t c1, Option_t* option) {
  TString opt = option ? option : "";
  opt.ToLower();
  // Errors can no longer be √content once scaled: keep Σw².
  if (!opt.Contains("nosw2") && GetSumw2N() == 0) Sumw2(kTRUE);
  MaterializeSumw2();
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  const Bool_t width = opt.Contains("width");
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    Double_t factor = c1;
    if (width) {
      Int_t bx, by, bz;
      GetBinXYZ(bin, bx, by, bz);
      Double_t volume = fXaxis.GetBinWidth(bx);
      if (fDimension > 1) volume *= fYaxis.GetBinWidth(by);
      if (fDimension > 2) volume *= fZaxis.GetBinWidth(bz);
      factor = c1 / volume;
    }
    UpdateBinContent(bin, factor * RetrieveBinContent(bin));
    if (fSumw2.fN) fSumw2.fArray[bin] *= factor * factor;
  }
  if (width) {
    fTsumw = 0;  // per-bin factors: recompute the sums from the bins when asked
  } else {
    for (Int_t i = 0; i < kNstat; ++i) stats[i] *= (i == 1 ? c1 * c1 : c1);
    PutStats(stats);
  }
  SetMinimum();
  SetMaximum();
  delete[] fIntegral;
  fIntegral = nullptr;
}

Bool_t TH1::Add(const TH1* h1, Double_t c1) {
  if (!h1) {
    Error("Add", "Attempt to add a non-existing histogram");
    return kFALSE;
  }
  if (!CheckConsistency(this, h1, "Add")) return kFALSE;
  if (!GetSumw2N() && h1->GetSumw2N()) Sumw2();
  MaterializeSumw2();
  const Double_t entries = std::fabs(GetEntries() + c1 * h1->GetEntries());
  // With a negative coefficient the variances could turn negative: recompute from the bins.
  const Bool_t resetStats = c1 < 0;
  Double_t s1[kNstat] = {0}, s2[kNstat] = {0};
  if (!resetStats) {
    GetStats(s1);
    h1->GetStats(s2);
  }
  SetMinimum();
  SetMaximum();
  Double_t factor = 1;
  if (h1->GetNormFactor() != 0) factor = h1->GetNormFactor() / h1->GetSumOfWeights();
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    AddBinContent(bin, c1 * factor * h1->RetrieveBinContent(bin));
    if (fSumw2.fN) {
      const Double_t e1 = factor * h1->GetBinError(bin);
      fSumw2.fArray[bin] += c1 * c1 * e1 * e1;
    }
  }
  if (resetStats) {
    ResetStats();
  } else {
    for (Int_t i = 0; i < kNstat; ++i) s1[i] += (i == 1 ? c1 * c1 : c1) * s2[i];
    PutStats(s1);
    SetEntries(entries);
  }
  delete[] fIntegral;
  fIntegral = nullptr;
  return kTRUE;
}

Bool_t TH1::Add(const TH1* h1, const TH1* h2, Double_t c1, Double_t c2) {
  if (!h1 || !h2) {
    Error("Add", "Attempt to add a non-existing histogram");
    return kFALSE;
  }
  if (!CheckConsistency(this, h1, "Add") || !CheckConsistency(this, h2, "Add")) return kFALSE;
  if (!GetSumw2N() && (h1->GetSumw2N() || h2->GetSumw2N())) Sumw2();
  MaterializeSumw2();
  const Double_t entries = std::fabs(c1 * h1->GetEntries() + c2 * h2->GetEntries());
  const Bool_t resetStats = c1 < 0 || c2 < 0;
  Double_t s1[kNstat] = {0}, s2[kNstat] = {0};
  if (!resetStats) {
    h1->GetStats(s1);
    h2->GetStats(s2);
  }
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    const Double_t e1 = h1->GetBinError(bin), e2 = h2->GetBinError(bin);
    UpdateBinContent(bin, c1 * h1->RetrieveBinContent(bin) + c2 * h2->RetrieveBinContent(bin));
    if (fSumw2.fN) fSumw2.fArray[bin] = c1 * c1 * e1 * e1 + c2 * c2 * e2 * e2;
  }
  SetMinimum();
  SetMaximum();
  if (resetStats) {
    ResetStats();
  } else {
    for (Int_t i = 0; i < kNstat; ++i) s1[i] = (i == 1 ? c1 * c1 : c1) * s1[i] + (i == 1 ? c2 * c2 : c2) * s2[i];
    PutStats(s1);
    SetEntries(entries);
  }
  delete[] fIntegral;
  fIntegral = nullptr;
  return kTRUE;
}

Bool_t TH1::ResetKeepsSums(Option_t* option) {
  TString opt = option ? option : "";
  opt.ToUpper();
  return opt.Contains("ICE") && !opt.Contains("S");
}

void TH1::Reset(Option_t* option) {
  TString opt = option ? option : "";
  opt.ToUpper();
  fSumw2.Reset();
  delete[] fIntegral;
  fIntegral = nullptr;
  if (opt.Contains("M")) {
    SetMinimum();
    SetMaximum();
  }
  if (ResetKeepsSums(option)) return;
  fTsumw = 0;
  fTsumw2 = 0;
  fTsumwx = 0;
  fTsumwx2 = 0;
  fEntries = 0;
  if (opt == "ICES") return;
  if (fFunctions) fFunctions->Delete();
  fContour.Set(0);
}

void TH1::ClampBinRange(const TAxis& axis, Int_t& first, Int_t& last) {
  const Int_t n = axis.GetNbins() + 2;
  if (first < 0) first = 0;
  if (last >= n || last < first) last = n - 1;
}

Double_t TH1::SumCells(Int_t x1, Int_t x2, Int_t y1, Int_t y2, Int_t z1, Int_t z2, Double_t& err,
                       Option_t* option) const {
  TString opt = option ? option : "";
  opt.ToLower();
  const Bool_t width = opt.Contains("width");
  Double_t sum = 0, err2 = 0;
  for (Int_t bz = z1; bz <= z2; ++bz)
    for (Int_t by = y1; by <= y2; ++by)
      for (Int_t bx = x1; bx <= x2; ++bx) {
        const Int_t bin = GetBin(bx, by, bz);
        Double_t dv = 1;
        if (width) {
          dv = fXaxis.GetBinWidth(bx);
          if (fDimension > 1) dv *= fYaxis.GetBinWidth(by);
          if (fDimension > 2) dv *= fZaxis.GetBinWidth(bz);
        }
        sum += RetrieveBinContent(bin) * dv;
        err2 += GetBinErrorSqUnchecked(bin) * dv * dv;
      }
  err = std::sqrt(err2);
  return sum;
}

Double_t TH1::IntegralAndError(Int_t binx1, Int_t binx2, Double_t& err, Option_t* option) const {
  ClampBinRange(fXaxis, binx1, binx2);
  // Lower dimensions integrate their other axes over bins 1..N.
  Int_t y1 = 0, y2 = 0, z1 = 0, z2 = 0;
  if (fDimension > 1) {
    y1 = fYaxis.GetFirst();
    y2 = fYaxis.GetLast();
  }
  if (fDimension > 2) {
    z1 = fZaxis.GetFirst();
    z2 = fZaxis.GetLast();
  }
  return SumCells(binx1, binx2, y1, y2, z1, z2, err, option);
}

Double_t TH1::Integral(Int_t binx1, Int_t binx2, Option_t* option) const {
  Double_t err = 0;
  return IntegralAndError(binx1, binx2, err, option);
}

Double_t TH1::Integral(Option_t* option) const { return Integral(fXaxis.GetFirst(), fXaxis.GetLast(), option); }

Double_t TH1::Interpolate(Double_t x) const {
  if (fDimension != 1) {
    Error("Interpolate", "Cannot interpolate a %d-dimensional histogram with one coordinate", fDimension);
    return 0;
  }
  if (std::isnan(x)) return x;
  const Int_t nbins = fXaxis.GetNbins();
  if (x <= GetBinCenter(1)) return RetrieveBinContent(1);
  if (x >= GetBinCenter(nbins)) return RetrieveBinContent(nbins);
  const Int_t bin = fXaxis.FindFixBin(x);
  const Int_t lo = x <= GetBinCenter(bin) ? bin - 1 : bin;
  const Double_t x0 = GetBinCenter(lo), x1 = GetBinCenter(lo + 1);
  const Double_t y0 = RetrieveBinContent(lo), y1 = RetrieveBinContent(lo + 1);
  return y0 + (x - x0) * ((y1 - y0) / (x1 - x0));
}

Double_t TH1::ComputeIntegral(Bool_t onlyPositive) {
  delete[] fIntegral;
  const Int_t nbinsx = GetNbinsX(), nbinsy = GetNbinsY(), nbinsz = GetNbinsZ();
  const Int_t nbins = nbinsx * nbinsy * nbinsz;
  fIntegral = new Double_t[static_cast<size_t>(nbins) + 2];
  Int_t ibin = 0;
  fIntegral[0] = 0;
  for (Int_t bz = 1; bz <= nbinsz; ++bz)
    for (Int_t by = 1; by <= nbinsy; ++by)
      for (Int_t bx = 1; bx <= nbinsx; ++bx) {
        ++ibin;
        const Double_t y = RetrieveBinContent(GetBin(bx, by, bz));
        if (onlyPositive && y < 0) {
          Error("ComputeIntegral", "Bin content is negative - return a NaN value");
          fIntegral[nbins] = TMath::QuietNaN();
          return fIntegral[nbins];
        }
        fIntegral[ibin] = fIntegral[ibin - 1] + y;
      }
  if (fIntegral[nbins] == 0) {
    Error("ComputeIntegral", "Integral = zero");
    return 0;
  }
  const Double_t total = fIntegral[nbins];
  for (Int_t bin = 1; bin <= nbins; ++bin) fIntegral[bin] /= total;
  fIntegral[nbins + 1] = fEntries;  // remembers when it was computed
  return fIntegral[nbins];
}

Double_t* TH1::GetIntegral() {
  const Int_t nbins = GetNbinsX() * GetNbinsY() * GetNbinsZ();
  if (!fIntegral || fIntegral[nbins + 1] != fEntries) ComputeIntegral();
  return fIntegral;
}

template <class Better>
Int_t TH1::FindExtremumCell(Better better, Double_t& best, Int_t& locx, Int_t& locy, Int_t& locz) const {
  Int_t loc = 0;
  locx = locy = locz = 0;
  for (Int_t bz = fZaxis.GetFirst(); bz <= fZaxis.GetLast(); ++bz)
    for (Int_t by = fYaxis.GetFirst(); by <= fYaxis.GetLast(); ++by)
      for (Int_t bx = fXaxis.GetFirst(); bx <= fXaxis.GetLast(); ++bx) {
        const Int_t bin = GetBin(bx, by, bz);
        const Double_t v = RetrieveBinContent(bin);
        if (better(v, best)) {
          best = v;
          loc = bin;
          locx = bx;
          locy = by;
          locz = bz;
        }
      }
  return loc;
}

Double_t TH1::GetMaximum(Double_t maxval) const {
  if (fMaximum != -1111) return fMaximum;
  Double_t maximum = -FLT_MAX;
  Int_t x, y, z;
  FindExtremumCell([maxval](Double_t v, Double_t best) { return v > best && v < maxval; }, maximum, x, y, z);
  return maximum;
}

Double_t TH1::GetMinimum(Double_t minval) const {
  if (fMinimum != -1111) return fMinimum;
  Double_t minimum = FLT_MAX;
  Int_t x, y, z;
  FindExtremumCell([minval](Double_t v, Double_t best) { return v < best && v > minval; }, minimum, x, y, z);
  return minimum;
}

Int_t TH1::GetMaximumBin() const {
  Int_t x, y, z;
  return GetMaximumBin(x, y, z);
}

Int_t TH1::GetMaximumBin(Int_t& locmax, Int_t& locmay, Int_t& locmaz) const {
  Double_t maximum = -FLT_MAX;
  return FindExtremumCell([](Double_t v, Double_t best) { return v > best; }, maximum, locmax, locmay, locmaz);
}

Int_t TH1::GetMinimumBin() const {
  Int_t x, y, z;
  return GetMinimumBin(x, y, z);
}

Int_t TH1::GetMinimumBin(Int_t& locmix, Int_t& locmiy, Int_t& locmiz) const {
  Double_t minimum = FLT_MAX;
  return FindExtremumCell([](Double_t v, Double_t best) { return v < best; }, minimum, locmix, locmiy, locmiz);
}

// ---- Fits ------------------------------------------------------------------------------

TFitResultPtr TH1::Fit(TF1* f1, Option_t* option, Option_t*, Double_t xmin, Double_t xmax) {
  using namespace onyx::root_hist;
  if (!f1) {
    Error("Fit", "function may not be null pointer");
    return -1;
  }
  if (fDimension != 1) {
    Error("Fit", "only one-dimensional histograms can be fitted");
    return -1;
  }
  const FitOptions options = ParseFitOptions(option);
  Double_t lo, hi;
  FitRange(*f1, options, xmin, xmax, fXaxis.GetXmin(), fXaxis.GetXmax(), lo, hi);
  // In-range bins whose centre lies in the fit range; bins without error carry no weight.
  std::vector<FitPoint> data;
  data.reserve(static_cast<size_t>(fXaxis.GetNbins()));
  for (Int_t bin = 1; bin <= fXaxis.GetNbins(); ++bin) {
    const Double_t x = fXaxis.GetBinCenter(bin);
    if (x < lo || x > hi) continue;
    const Double_t error = std::sqrt(GetBinErrorSqUnchecked(bin));
    if (!(error > 0)) continue;
    data.push_back({x, RetrieveBinContent(bin), 1 / error});
  }
  return FitFunction(*f1, data, options, fXaxis.GetBinWidth(1), kFALSE);
}

TFitResultPtr TH1::Fit(const char* fname, Option_t* option, Option_t* goption, Double_t xmin, Double_t xmax) {
  TF1* f1 = fname ? dynamic_cast<TF1*>(gROOT->GetFunction(fname)) : nullptr;
  if (!f1 && fname && IsPredefinedFunction(fname)) {
    // As ROOT's standard functions: created once, kept in the global list.
    f1 = new TF1(fname, fname, fXaxis.GetXmin(), fXaxis.GetXmax());
  }
  if (!f1) {
    Error("Fit", "Unknown function: %s", fname ? fname : "(null)");
    return -1;
  }
  return Fit(f1, option, goption, xmin, xmax);
}

namespace {
TH1::ExecuteEventHook_t gTH1ExecuteEventHook = nullptr;
}

void TH1::SetExecuteEventHook(ExecuteEventHook_t hook) { gTH1ExecuteEventHook = hook; }

void TH1::ExecuteEvent(Int_t event, Int_t px, Int_t py) {
  if (gTH1ExecuteEventHook) gTH1ExecuteEventHook(this, event, px, py);
}
