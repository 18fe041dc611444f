// Prints, for each study file given, the fraction of its "hmatrix" entries whose all-slice-hit
// chi-squares pass the study's cut levels 8 (ln(100 chi2_L) < 7.8), 9 (ln(100 chi2_T) < 10.6)
// and 10 (ln(100 chi2_C) < 10.8), each alone and all three together. Single-particle events have
// type 0, which the study's end-of-job table leaves out, so this is how its samples are compared.
//   hmatrix_pass_fractions [--expect-first-higher] label=file.root[:directory] ...
// With --expect-first-higher the exit status is 1 unless the first sample passes all three more
// often than every other. With two samples or more it also prints, per chi-square, the cut that
// keeps 90 % of the first sample's entries and the fraction of every other sample below it (the
// separation apart from the fixed levels).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

struct Sample {
  std::string label;
  long entries = 0, pass8 = 0, pass9 = 0, pass10 = 0, all = 0;
  std::vector<double> chi2[3];  // stored log10 chi2_L, chi2_T, chi2_C
  double Fraction(long n) const { return entries > 0 ? static_cast<double>(n) / entries : 0; }
};

/// ln(100 chi2) from the stored log10 |chi2|.
double LnHundredChi2(double log10chi2) { return std::log(100.0) + log10chi2 * std::log(10.0); }

bool Read(const std::string& arg, Sample& s) {
  const auto eq = arg.find('=');
  if (eq == std::string::npos) return false;
  s.label = arg.substr(0, eq);
  std::string path = arg.substr(eq + 1), dir = "hmatrixuser";
  const auto colon = path.rfind(':');
  if (colon != std::string::npos) dir = path.substr(colon + 1), path = path.substr(0, colon);
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  TTree* t = f ? dynamic_cast<TTree*>(f->Get((dir + "/hmatrix").c_str())) : nullptr;
  if (t == nullptr) {
    std::fprintf(stderr, "hmatrix_pass_fractions: no tree %s/hmatrix in %s\n", dir.c_str(), path.c_str());
    return false;
  }
  double l = 0, tr = 0, c = 0;
  t->SetBranchAddress("slc2", &l);
  t->SetBranchAddress("stc2", &tr);
  t->SetBranchAddress("scc2", &c);
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    t->GetEntry(i);
    ++s.entries;
    const bool p8 = LnHundredChi2(l) < 7.8, p9 = LnHundredChi2(tr) < 10.6, p10 = LnHundredChi2(c) < 10.8;
    s.pass8 += p8, s.pass9 += p9, s.pass10 += p10, s.all += p8 && p9 && p10;
    s.chi2[0].push_back(l), s.chi2[1].push_back(tr), s.chi2[2].push_back(c);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool expectFirstHigher = false;
  std::vector<Sample> samples;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--expect-first-higher") {
      expectFirstHigher = true;
      continue;
    }
    Sample s;
    if (!Read(a, s)) {
      std::fprintf(stderr, "usage: hmatrix_pass_fractions [--expect-first-higher] label=file.root[:directory] ...\n");
      return 2;
    }
    samples.push_back(s);
  }
  if (samples.empty()) return 2;
  for (const auto& s : samples)
    std::printf("%s: %ld entries, level 8 %.3f, level 9 %.3f, level 10 %.3f, all three %.3f\n", s.label.c_str(),
                s.entries, s.Fraction(s.pass8), s.Fraction(s.pass9), s.Fraction(s.pass10), s.Fraction(s.all));
  if (samples.size() > 1 && samples[0].entries > 0) {
    const char* const names[3] = {"chi2_L", "chi2_T", "chi2_C"};
    for (int k = 0; k < 3; ++k) {
      std::vector<double> v = samples[0].chi2[k];
      std::sort(v.begin(), v.end());
      const double cut = v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(0.9 * double(v.size()))) - 1)];
      std::printf("%s cut keeping 90%% of %s: ln(100 chi2) %.3f;", names[k], samples[0].label.c_str(), LnHundredChi2(cut));
      for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto& w = samples[i].chi2[k];
        const long below = std::count_if(w.begin(), w.end(), [cut](double x) { return x <= cut; });
        std::printf(" %s %.3f", samples[i].label.c_str(), w.empty() ? 0.0 : double(below) / double(w.size()));
      }
      std::printf("\n");
    }
  }
  if (!expectFirstHigher) return 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if (samples[0].entries == 0 || samples[0].Fraction(samples[0].all) <= samples[i].Fraction(samples[i].all)) {
      std::printf("FAIL: %s does not pass all three more often than %s\n", samples[0].label.c_str(),
                  samples[i].label.c_str());
      return 1;
    }
  std::printf("PASS: %s passes all three more often\n", samples[0].label.c_str());
  return 0;
}
