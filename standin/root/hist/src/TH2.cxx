#include "TH2.h"

#include <cmath>

#include "TDirectory.h"

ClassImp(TH2)
ClassImp(TH2F)
ClassImp(TH2D)

TH2::TH2() { fDimension = 2; }

TH2::TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
         Double_t ylow, Double_t yup)
    : TH1(name, title, nbinsx, xlow, xup) {
  BuildAxis("TH2", fYaxis, nbinsy, ylow, yup);
  BuildY(nbinsy);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, Double_t ylow,
         Double_t yup)
    : TH1(name, title, nbinsx, xbins) {
  BuildAxis("TH2", fYaxis, nbinsy, ylow, yup);
  BuildY(nbinsy);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
         const Double_t* ybins)
    : TH1(name, title, nbinsx, xlow, xup) {
  BuildAxis("TH2", fYaxis, nbinsy, ybins);
  BuildY(nbinsy);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
         const Double_t* ybins)
    : TH1(name, title, nbinsx, xbins) {
  BuildAxis("TH2", fYaxis, nbinsy, ybins);
  BuildY(nbinsy);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Int_t nbinsy,
         const Float_t* ybins)
    : TH1(name, title, nbinsx, xbins) {
  BuildAxis("TH2", fYaxis, nbinsy, ybins);
  BuildY(nbinsy);
}

void TH2::BuildY(Int_t nbinsy) {
  fDimension = 2;
  fNcells = (fXaxis.GetNbins() + 2) * (nbinsy + 2);
}

TH2::~TH2() = default;

Int_t TH2::Fill(Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TH2::Fill(const char*, Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TH2::Fill(Double_t x, Double_t y) { return Fill(x, y, 1.0); }

Int_t TH2::Fill(Double_t x, Double_t y, Double_t w) {
  // Generic path through the virtual accessors; TH2F and TH2D use Fill2D.
  ++fEntries;
  const Int_t bx = fXaxis.FindFixBin(x);
  const Int_t by = fYaxis.FindFixBin(y);
  const Int_t bin = bx + (fXaxis.GetNbins() + 2) * by;
  FillCellGeneric(bin, w);
  return CountFill2D(bx, by, bin, x, y, w);
}

Int_t TH2::GetBin(Int_t binx, Int_t biny, Int_t) const {
  const Int_t ofy = fYaxis.GetNbins() + 1;
  if (biny < 0) biny = 0;
  if (biny > ofy) biny = ofy;
  return TH1::GetBin(binx) + (fXaxis.GetNbins() + 2) * biny;
}

Double_t TH2::IntegralAndError(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Double_t& err,
                               Option_t* option) const {
  ClampBinRange(fXaxis, binx1, binx2);
  ClampBinRange(fYaxis, biny1, biny2);
  return SumCells(binx1, binx2, biny1, biny2, 0, 0, err, option);
}

Double_t TH2::Integral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Option_t* option) const {
  Double_t err = 0;
  return IntegralAndError(binx1, binx2, biny1, biny2, err, option);
}

Double_t TH2::Integral(Option_t* option) const {
  return Integral(fXaxis.GetFirst(), fXaxis.GetLast(), fYaxis.GetFirst(), fYaxis.GetLast(), option);
}

void TH2::GetStats(Double_t* stats) const {
  TH1::GetStats(stats);  // everything from the bins, or the sums of weights and of x
  if (StatsFromBins()) return;
  stats[4] = fTsumwy;
  stats[5] = fTsumwy2;
  stats[6] = fTsumwxy;
}

void TH2::PutStats(Double_t* stats) {
  TH1::PutStats(stats);
  fTsumwy = stats[4];
  fTsumwy2 = stats[5];
  fTsumwxy = stats[6];
}

void TH2::Reset(Option_t* option) {
  TH1::Reset(option);
  if (ResetKeepsSums(option)) return;
  fTsumwy = 0;
  fTsumwy2 = 0;
  fTsumwxy = 0;
}

void TH2::Copy(TObject& obj) const {
  TH1::Copy(obj);
  auto& h = static_cast<TH2&>(obj);
  h.fScalefactor = fScalefactor;
  h.fTsumwy = fTsumwy;
  h.fTsumwy2 = fTsumwy2;
  h.fTsumwxy = fTsumwxy;
}

TH1D* TH2::ProjectionX(const char* name, Int_t firstybin, Int_t lastybin, Option_t* option) const {
  return DoProjection(true, name, firstybin, lastybin, option);
}

TH1D* TH2::ProjectionY(const char* name, Int_t firstxbin, Int_t lastxbin, Option_t* option) const {
  return DoProjection(false, name, firstxbin, lastxbin, option);
}

namespace {

// True when `h` has exactly the binning of `axis`.
bool SameBinning(const TH1D& h, const TAxis& axis) {
  const TAxis& a = *h.GetXaxis();
  if (a.GetNbins() != axis.GetNbins() || a.GetXmin() != axis.GetXmin() || a.GetXmax() != axis.GetXmax()) return false;
  if (a.IsVariableBinSize() != axis.IsVariableBinSize()) return false;
  for (Int_t b = 1; a.IsVariableBinSize() && b <= a.GetNbins() + 1; ++b) {
    if (a.GetBinLowEdge(b) != axis.GetBinLowEdge(b)) return false;
  }
  return true;
}

}  // namespace

TH1D* TH2::DoProjection(bool onX, const char* name, Int_t firstbin, Int_t lastbin, Option_t* option) const {
  const TAxis& outAxis = onX ? fXaxis : fYaxis;
  const TAxis& inAxis = onX ? fYaxis : fXaxis;
  const Int_t inN = inAxis.GetNbins();
  const Int_t outN = outAxis.GetNbins();
  TString opt = option ? option : "";
  opt.ToLower();
  const char* suffix = onX ? "_px" : "_py";
  TString pname = name ? name : suffix;
  if (pname == suffix) pname = TString(GetName()) + suffix;

  // An empty request (last < first) means the axis range when one is set, else every bin.
  if (lastbin < firstbin && inAxis.TestBit(TAxis::kAxisRange)) {
    firstbin = inAxis.GetFirst();
    lastbin = inAxis.GetLast();
    if (firstbin == 1 && lastbin == inN) {
      firstbin = 0;
      lastbin = inN + 1;
    }
  }
  if (firstbin < 0) firstbin = 0;
  if (lastbin < 0 || lastbin > inN + 1) lastbin = inN + 1;

  TH1D* h1 = nullptr;
  if (AddDirectoryStatus() && gDirectory) {
    auto* old = dynamic_cast<TH1D*>(gDirectory->FindObject(pname.Data()));
    if (old && old->IsA() == TH1D::Class() && SameBinning(*old, outAxis)) {
      old->Reset();
      h1 = old;
    }
  }
  if (!h1) {
    const TArrayD* edges = outAxis.GetXbins();
    if (edges->fN) h1 = new TH1D(pname.Data(), GetTitle(), outN, edges->fArray);
    else h1 = new TH1D(pname.Data(), GetTitle(), outN, outAxis.GetXmin(), outAxis.GetXmax());
  }
  TAxis* hx = h1->GetXaxis();
  static_cast<TAttAxis&>(*hx) = outAxis;
  hx->SetTitle(outAxis.GetTitle());
  for (Int_t b = 1; outAxis.GetLabels() && b <= outN; ++b) {
    const char* label = outAxis.GetBinLabel(b);
    if (*label) hx->SetBinLabel(b, label);
  }
  static_cast<TAttLine&>(*h1) = *this;
  static_cast<TAttFill&>(*h1) = *this;
  static_cast<TAttMarker&>(*h1) = *this;

  const Bool_t computeErrors = opt.Contains("e") || GetSumw2N() > 0;
  if (computeErrors && !h1->GetSumw2N()) h1->Sumw2();
  Double_t totcont = 0;
  for (Int_t out = 0; out <= outN + 1; ++out) {
    Double_t cont = 0, err2 = 0;
    for (Int_t in = firstbin; in <= lastbin; ++in) {
      const Int_t bin = onX ? GetBin(out, in) : GetBin(in, out);
      cont += RetrieveBinContent(bin);
      if (computeErrors) err2 += GetBinErrorSqUnchecked(bin);
    }
    h1->SetBinContent(out, cont);
    if (computeErrors) h1->SetBinError(out, std::sqrt(err2));
    totcont += cont;
  }
  // The summary sums are recomputed from the bins (SetBinContent reset them). Entries: the
  // effective entries when errors are kept, else the summed contents.
  h1->SetEntries(h1->GetSumw2N() ? h1->GetEffectiveEntries() : std::floor(totcont + 0.5));
  return h1;
}
