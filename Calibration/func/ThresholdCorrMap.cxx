#include "Calibration/func/ThresholdCorrMap.h"

#include <algorithm>
#include <memory>

#include "Calibration/func/BetheBloch.h"
#include "TFile.h"
#include "TTree.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"

namespace calib {

namespace {
double IntPow(double p, int n)
{
  double r = 1;
  for (int i = 0; i < n; ++i) r *= p;
  return r;
}

void RequireDet(onyxdaq::cnv::DetId det)
{
  detail::Require(det == onyxdaq::cnv::kNEARDET || det == onyxdaq::cnv::kFARDET,
                  "(det == kNEARDET || det == kFARDET) && \"Unhandled detector\"", "ThresholdCorrMap");
}
}  // namespace

std::string ThresholdCorrMap::FileName(onyxdaq::cnv::DetId det)
{
  if (det == onyxdaq::cnv::kNEARDET) return "Calibration/thresh_fits_nd.root";
  if (det == onyxdaq::cnv::kFARDET) return "Calibration/thresh_fits_fd.root";
  return "";
}

ThresholdCorrMap::ThresholdCorrMap(onyxdaq::cnv::DetId det)
{
  RequireDet(det);
  std::string fname;
  cet::search_path("FW_SEARCH_PATH").find_file(FileName(det), fname);
  detail::Require(!fname.empty(), "!fname.empty()", "ThresholdCorrMap");
  Load(fname);
}

ThresholdCorrMap::ThresholdCorrMap(onyxdaq::cnv::DetId det, const std::string& path)
{
  RequireDet(det);
  detail::Require(!path.empty(), "!fname.empty()", "ThresholdCorrMap");
  Load(path);
}

void ThresholdCorrMap::Load(const std::string& fname)
{
  TFile corrFile(fname.c_str(), "READ");
  detail::Require(!corrFile.IsZombie(), "!corrFile.IsZombie()", "ThresholdCorrMap");
  auto* tree = corrFile.Get<TTree>("tree");
  if (!tree) throw cet::exception("ThresholdCorrMap") << fname << " holds no tree \"tree\"\n";
  int view = 0;
  Coeffs c{};
  const std::pair<const char*, int*> ints[] = {{"view", &view},         {"wpow", &c.wpow},       {"cellpow", &c.cellpow},
                                               {"modpow", &c.modpow},   {"startpow", &c.startpow}, {"midpow", &c.midpow},
                                               {"endpow", &c.endpow}};
  for (const auto& [name, addr] : ints)
    if (tree->SetBranchAddress(name, addr) < 0)
      throw cet::exception("ThresholdCorrMap") << fname << ": tree \"tree\" has no int branch \"" << name << "\"\n";
  if (tree->SetBranchAddress("coeff", &c.coeff) < 0)
    throw cet::exception("ThresholdCorrMap") << fname << ": tree \"tree\" has no double branch \"coeff\"\n";
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    if (view != 0 && view != 1)
      throw cet::exception("ThresholdCorrMap") << fname << ": entry " << i << " has view " << view
                                               << "; only views 0 (X) and 1 (Y) are known\n";
    fCoeffs[view].push_back(c);
  }
  corrFile.Close();
}

double ThresholdCorrMap::ThresholdCorrAt(geo::View_t view, int cell, double w) const
{
  if (view != geo::kX && view != geo::kY)
    throw cet::exception("ThresholdCorrMap") << "ThresholdCorrAt: view " << int(view) << " is neither X nor Y\n";
  w = std::clamp(w, -765.0, 765.0);
  const int m = cell % 32;
  const double start = m == 0 ? 1 : 0, mid = (m == 15 || m == 16) ? 1 : 0, end = m == 31 ? 1 : 0;
  double sum = 0;
  for (const Coeffs& k : fCoeffs[view == geo::kX ? 0 : 1])
    sum += k.coeff * IntPow(w / 1000, k.wpow) * IntPow(cell / 1000.0, k.cellpow) * IntPow(m, k.modpow) *
           IntPow(start, k.startpow) * IntPow(mid, k.midpow) * IntPow(end, k.endpow);
  return sum;
}

}  // namespace calib
