#include "ReMId/func/Likelihood.h"

#include <algorithm>
#include <cmath>

#include "TFile.h"
#include "cetlib_except/exception.h"

namespace remid {

LikelihoodHist::LikelihoodHist(const TH2D& h) : fHist(std::make_shared<TH2D>(h))
{
  fHist->SetDirectory(nullptr);
  TH2D& hist = *fHist;
  const int nx = hist.GetNbinsX(), ny = hist.GetNbinsY();
  for (int i = 1; i <= nx; ++i) {
    double total = 0;
    for (int j = 0; j <= ny + 1; ++j) total += hist.GetBinContent(i, j);
    for (int j = 0; j <= ny + 1; ++j)
      hist.SetBinContent(i, j, total != 0 ? hist.GetBinContent(i, j) / total : -1.0);
    fNorms.push_back(total);
    fTotal += total;
  }
}

LikelihoodHist LikelihoodHist::FromFile(const std::string& file, const std::string& name)
{
  std::unique_ptr<TFile> f(TFile::Open(file.c_str(), "READ"));
  if (!f || f->IsZombie() || !f->IsOpen())
    throw cet::exception("RecoMuon") << "cannot open the likelihood histogram file \"" << file << "\" (histogram \""
                                     << name << "\", \"LibraryPath\")\n";
  TH2D* h = f->Get<TH2D>(name.c_str());
  if (h == nullptr)
    throw cet::exception("RecoMuon") << "histogram \"" << name << "\" is missing from \"" << file << "\"\n";
  std::unique_ptr<TH2D> owned(h);
  owned->SetDirectory(nullptr);
  LikelihoodHist out(*owned);
  if (!(out.fTotal > 0))
    throw cet::exception("RecoMuon") << "histogram \"" << name << "\" of \"" << file << "\" has no content\n";
  return out;
}

void LikelihoodHist::Get2DHistoBins(const TH2D& h, double x, double y, int& xbin, int& ybin)
{
  auto bin = [](const TAxis& a, double v) {
    if (std::isnan(v) || v < a.GetXmin()) return 1;
    if (v >= a.GetXmax()) return a.GetNbins();
    // Within [1, N] also when the file's axis limits are not finite or not ordered, where the
    // comparisons above hold for no value and the axis may answer its under- or overflow bin.
    return std::clamp(a.FindBin(v), 1, a.GetNbins());
  };
  xbin = bin(*h.GetXaxis(), x);
  ybin = bin(*h.GetYaxis(), y);
}

double LikelihoodHist::Probability(double x, double y, int maxXBin) const
{
  int xbin, ybin;
  Get2DHistoBins(*fHist, x, y, xbin, ybin);
  if (maxXBin > 0 && xbin > maxXBin) xbin = maxXBin;
  double p = fHist->GetBinContent(xbin, ybin);
  if (p <= 0) {
    const double norm = fNorms[static_cast<std::size_t>(xbin - 1)];
    p = norm != 0 ? 1 / norm : 1 / fTotal;
  }
  return p;
}

}  // namespace remid
