// The electron-neutrino selection's figures from the per-slice trees of NueSelectionVal, over
// any number of histogram files (the signal, beam-background and cosmic samples): the cut flow
// per class after the preselection, the cosmic veto and a cut on the variable-score output, the
// signal efficiency with each background's rejection, and the signal efficiency at 90 %
// rejection of the beam backgrounds (muon-neutrino CC + NC) for the 15-input output and for the
// 12-input one. Printed between banners; exits 1 when a figure is below its floor, 2 on bad input.
// "--energy-window LO HI" also asks LO < calE <= HI (GeV, the slice's calorimetric energy) of a
// preselected slice: on samples run with the preselection's energy window open it gives the flow
// that window would give, so one run tunes the window (docs/nue-selection.md).
//
//   nue_selection_report [--rvp-cut C (0)] [--energy-window LO HI] [--min-presel-eff F]
//                        [--min-cosmic-rejection F] [--min-rvp-eff90 F] [--min-cosmics N] FILE...
// The trained classifiers' outputs lie in -1 ... 1, hence the cut-flow cut of 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

struct Slice {
  int cls;
  bool presel, veto;
  float rvp, rvp12, calE;
};

const char* const kClassNames[4] = {"nue CC (fiducial)", "numu CC", "NC", "cosmic mu"};

[[noreturn]] void Usage(const char* why)
{
  std::fprintf(stderr,
               "nue_selection_report: %s\nusage: nue_selection_report [--rvp-cut C] [--energy-window LO HI] [--min-presel-eff F] "
               "[--min-cosmic-rejection F] [--min-rvp-eff90 F] [--min-cosmics N] FILE...\n",
               why);
  std::exit(2);
}

void Read(const std::string& name, bool needCalE, std::vector<Slice>& out)
{
  std::unique_ptr<TFile> f(TFile::Open(name.c_str()));
  TTree* tree = f && !f->IsZombie() ? f->Get<TTree>("nueselval/slices") : nullptr;
  if (!tree) {
    std::fprintf(stderr, "nue_selection_report: \"%s\" has no tree nueselval/slices\n", name.c_str());
    std::exit(2);
  }
  int cls = 0, presel = 0, veto = 0;
  float rvp = 0, rvp12 = 0, calE = 0;
  if (needCalE && !tree->GetBranch("calE")) {
    std::fprintf(stderr, "nue_selection_report: \"%s\": tree nueselval/slices has no branch calE (--energy-window)\n",
                 name.c_str());
    std::exit(2);
  }
  if (needCalE) tree->SetBranchAddress("calE", &calE);
  tree->SetBranchAddress("cls", &cls);
  tree->SetBranchAddress("presel", &presel);
  tree->SetBranchAddress("veto", &veto);
  tree->SetBranchAddress("rvp", &rvp);
  tree->SetBranchAddress("rvp12", &rvp12);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    out.push_back({cls, presel != 0, veto != 0, rvp, rvp12, calE});
  }
}

double Ratio(long a, long b) { return b > 0 ? double(a) / double(b) : 0; }

/// The signal efficiency when the score cut is the lowest that rejects at least 90 % of all
/// beam-background slices (those the preselection or the veto removed count as rejected).
double EfficiencyAt90(const std::vector<Slice>& slices, float Slice::*score, float& cut)
{
  std::vector<float> bkg;  // scores of background slices that pass preselection and veto
  long nBkg = 0, nSig = 0;
  for (const Slice& s : slices) {
    if (s.cls == 1 || s.cls == 2) {
      ++nBkg;
      if (s.presel && s.veto) bkg.push_back(s.*score);
    }
    if (s.cls == 0) ++nSig;
  }
  if (nBkg == 0 || nSig == 0) {
    cut = NAN;
    return 0;
  }
  // At most 10 % of all background may pass: keep the highest floor(0.1 nBkg) scores above the cut.
  const long allowed = long(std::floor(0.1 * double(nBkg)));
  std::sort(bkg.begin(), bkg.end());
  if (long(bkg.size()) <= allowed) cut = -INFINITY;
  else cut = bkg[bkg.size() - std::size_t(allowed) - 1];  // pass means score > cut
  long pass = 0;
  for (const Slice& s : slices)
    if (s.cls == 0 && s.presel && s.veto && s.*score > cut) ++pass;
  return Ratio(pass, nSig);
}

}  // namespace

int main(int argc, char** argv)
{
  double rvpCut = 0.0, minPresel = -1, minCosmicRej = -1, minEff90 = -1;
  long minCosmics = 0;
  bool window = false;
  double eLow = 0, eHigh = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> double {
      if (i + 1 >= argc) Usage(("no value after " + a).c_str());
      char* end = nullptr;
      const double v = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end) Usage(("not a number after " + a + ": " + argv[i]).c_str());
      return v;
    };
    if (a == "--rvp-cut") rvpCut = value();
    else if (a == "--energy-window") {
      window = true;
      eLow = value();
      eHigh = value();
      if (!(eLow < eHigh)) Usage("--energy-window needs LO < HI");
    }
    else if (a == "--min-presel-eff") minPresel = value();
    else if (a == "--min-cosmic-rejection") minCosmicRej = value();
    else if (a == "--min-rvp-eff90") minEff90 = value();
    else if (a == "--min-cosmics") minCosmics = long(value());
    else if (a.rfind("--", 0) == 0) Usage(("unknown option " + a).c_str());
    else files.push_back(a);
  }
  if (files.empty()) Usage("no input file");
  std::vector<Slice> slices;
  for (const std::string& f : files) Read(f, window, slices);
  if (window)
    for (Slice& s : slices) s.presel = s.presel && s.calE > eLow && s.calE <= eHigh;

  long all[4] = {}, presel[4] = {}, veto[4] = {}, rvp[4] = {};
  for (const Slice& s : slices) {
    if (s.cls < 0 || s.cls > 3) continue;
    ++all[s.cls];
    if (!s.presel) continue;
    ++presel[s.cls];
    if (!s.veto) continue;
    ++veto[s.cls];
    if (s.rvp > rvpCut) ++rvp[s.cls];
  }
  std::printf("==================== electron-neutrino selection ====================\n");
  std::printf("%zu slices from %zu file(s); cut flow (slices):\n", slices.size(), files.size());
  if (window) std::printf("preselected: the files' preselection and %g < calE <= %g GeV\n", eLow, eHigh);
  std::printf("%-20s %8s %10s %8s %10s\n", "class", "all", "presel", "veto", "rvp>cut");
  for (int c = 0; c < 4; ++c)
    std::printf("%-20s %8ld %10ld %8ld %10ld\n", kClassNames[c], all[c], presel[c], veto[c], rvp[c]);
  std::printf("rvp cut %.3f\n", rvpCut);
  const double effPresel = Ratio(veto[0], all[0]), effAll = Ratio(rvp[0], all[0]);
  std::printf("nue CC efficiency: preselection + veto %.3f, with the rvp cut %.3f\n", effPresel, effAll);
  for (int c = 1; c < 4; ++c)
    std::printf("%s rejection: preselection + veto %.4f, with the rvp cut %.4f\n", kClassNames[c],
                1 - Ratio(veto[c], all[c]), 1 - Ratio(rvp[c], all[c]));
  float cut15 = 0, cut12 = 0;
  const double eff15 = EfficiencyAt90(slices, &Slice::rvp, cut15);
  const double eff12 = EfficiencyAt90(slices, &Slice::rvp12, cut12);
  std::printf("nue CC efficiency at 90%% rejection of numu CC + NC: Value() %.3f (cut %.4f), 12-input %.3f (cut %.4f)\n",
              eff15, cut15, eff12, cut12);
  std::printf("=====================================================================\n");

  int status = 0;
  auto floor = [&](bool ok, const char* what, double got, double min) {
    if (ok) return;
    std::printf("BELOW FLOOR: %s %.4f < %.4f\n", what, got, min);
    status = 1;
  };
  if (minCosmics > 0 && all[3] < minCosmics) {
    std::printf("BELOW FLOOR: %ld cosmic slices < %ld\n", all[3], minCosmics);
    status = 1;
  }
  if (minPresel >= 0) floor(effPresel >= minPresel, "nue CC efficiency after preselection and veto", effPresel, minPresel);
  if (minCosmicRej >= 0) {
    const double rej = 1 - Ratio(veto[3], all[3]);
    floor(rej >= minCosmicRej, "cosmic rejection", rej, minCosmicRej);
  }
  if (minEff90 >= 0) floor(eff15 >= minEff90, "nue CC efficiency at 90% rejection", eff15, minEff90);
  return status;
}
