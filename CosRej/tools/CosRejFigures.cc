// Figures of the cosmic-rejection classifiers on samples of the tree writer (CosRejTrainingTree,
// directory "cosrejtree"): beam files give the signal slices, cosmic files the background. For
// each tree ("ccTree": chosen track contained, scored by CC_BDTA as "ccpid"; "ucTree": not
// contained, scored by UC_BDTA as "ucpid") it prints the slice counts, the ROC area and the
// signal efficiency at cosmic rejections 0.99 and 0.999 (the cut is the score that keeps that
// fraction of the cosmic slices out; the error is binomial on the signal count), and one line per
// efficiency "cosrej figure: NAME PASS TOTAL" for target_check --efficiency. The last line sums
// both trees at their cuts.
//
//   cosrej_figures --beam FILE.root ... --cosmic FILE.root ...
//
// Exit status 1 on a file or tree that cannot be read, 2 on bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"
#include "Utilities/func/TargetCheck.h"

namespace {

struct Scores {
  std::vector<double> signal, cosmic;
};

/// Appends the "score" branch of "cosrejtree/<tree>" of `path` to `out`; false with a message
/// when the file or tree cannot be read.
bool Read(const std::string& path, const char* tree, const char* score, std::vector<double>& out)
{
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f || f->IsZombie()) {
    std::fprintf(stderr, "cosrej_figures: cannot open \"%s\"\n", path.c_str());
    return false;
  }
  auto* t = dynamic_cast<TTree*>(f->Get((std::string("cosrejtree/") + tree).c_str()));
  if (!t || !t->GetBranch(score)) {
    std::fprintf(stderr, "cosrej_figures: \"%s\" has no tree \"cosrejtree/%s\" with a branch \"%s\"\n", path.c_str(),
                 tree, score);
    return false;
  }
  float v = 0;
  t->SetBranchAddress(score, &v);
  for (Long64_t k = 0; k < t->GetEntries(); ++k) {
    t->GetEntry(k);
    out.push_back(v);
  }
  return true;
}

/// Probability that a signal slice scores above a cosmic one (ties count half).
double RocArea(std::vector<double> sig, std::vector<double> bkg)
{
  if (sig.empty() || bkg.empty()) return 0;
  std::sort(sig.begin(), sig.end());
  std::sort(bkg.begin(), bkg.end());
  double sum = 0;
  for (const double s : sig) {
    const auto lo = std::lower_bound(bkg.begin(), bkg.end(), s), hi = std::upper_bound(bkg.begin(), bkg.end(), s);
    sum += static_cast<double>(lo - bkg.begin()) + 0.5 * static_cast<double>(hi - lo);
  }
  return sum / (static_cast<double>(sig.size()) * static_cast<double>(bkg.size()));
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> beam, cosmic;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--beam" || a == "--cosmic") && i + 1 < argc)
      (a == "--beam" ? beam : cosmic).push_back(argv[++i]);
    else {
      std::fprintf(stderr, "cosrej_figures: unexpected argument \"%s\"\nusage: cosrej_figures --beam FILE.root ... --cosmic FILE.root ...\n",
                   a.c_str());
      return 2;
    }
  }
  if (beam.empty() || cosmic.empty()) {
    std::fprintf(stderr, "usage: cosrej_figures --beam FILE.root ... --cosmic FILE.root ...\n");
    return 2;
  }
  const char* const trees[2] = {"ccTree", "ucTree"};
  const char* const scores[2] = {"ccpid", "ucpid"};
  const char* const names[2] = {"contained", "uncontained"};
  const double rejections[2] = {0.99, 0.999};
  std::size_t pass[2] = {0, 0}, cosPass[2] = {0, 0}, nSig = 0, nCos = 0;
  for (int t = 0; t < 2; ++t) {
    Scores s;
    for (const std::string& f : beam)
      if (!Read(f, trees[t], scores[t], s.signal)) return 1;
    for (const std::string& f : cosmic)
      if (!Read(f, trees[t], scores[t], s.cosmic)) return 1;
    nSig += s.signal.size();
    nCos += s.cosmic.size();
    std::printf("cosrej figures: %s (%s): %zu signal, %zu cosmic slices; ROC area %.4f\n", names[t], trees[t],
                s.signal.size(), s.cosmic.size(), RocArea(s.signal, s.cosmic));
    for (int r = 0; r < 2; ++r) {
      // A tree without cosmic slices has no cut: its signal counts as failing.
      const target::RejectionCut c = target::EfficiencyAtRejection(s.signal, s.cosmic, rejections[r]);
      const std::size_t k = std::size_t(c.signalPass), kc = std::size_t(c.backgroundPass);
      const double n = static_cast<double>(std::max<std::size_t>(s.signal.size(), 1));
      const double eff = static_cast<double>(k) / n;
      std::printf("cosrej figures: %s: signal efficiency %.4f +- %.4f at cosmic rejection %.4f (cut %.4f; %zu of %zu cosmic slices pass)\n",
                  names[t], eff, std::sqrt(eff * (1 - eff) / n), s.cosmic.empty() ? 0.0 : c.rejection, c.cut, kc,
                  s.cosmic.size());
      std::printf("cosrej figure: %s_eff_at_rej%g %zu %zu\n", names[t], rejections[r], k, s.signal.size());
      pass[r] += k;
      cosPass[r] += kc;
    }
  }
  for (int r = 0; r < 2; ++r) {
    const double n = static_cast<double>(std::max<std::size_t>(nSig, 1));
    const double eff = static_cast<double>(pass[r]) / n;
    std::printf("cosrej figures: both trees at their cuts for %g: signal efficiency %.4f +- %.4f, cosmic rejection %.4f (%zu signal, %zu cosmic slices)\n",
                rejections[r], eff, std::sqrt(eff * (1 - eff) / n),
                nCos ? 1 - static_cast<double>(cosPass[r]) / static_cast<double>(nCos) : 0.0, nSig, nCos);
    std::printf("cosrej figure: eff_at_rej%g %zu %zu\n", rejections[r], pass[r], nSig);
  }
  return 0;
}
