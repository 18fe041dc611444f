// The muon identification's target figure from ReMIdValidate's histograms "fbestcc" and "fbestnc"
// (the highest value in the best slice of each muon-neutrino CC and NC event), summed over the
// given files: the efficiency for CC events of the loosest cut whose purity against NC reaches
// the required purity, judged against the target by the shared rule (fails when it misses by more
// than twice its binomial error). Exits 0 met or within 2 sigma, 1 missed, 2 on bad input.
//
//   remid_report [--dir DIR (remidvalidate)] [--detector NAME (far)] [--purity P (0.95)]
//                [--target T (0.80)] [--curve] [--out-of-reach DOC] HIST...
// --curve also prints the efficiency and purity of every cut that changes them. --out-of-reach DOC
// names the document that gives the full-size figure and the cause of a target the detector
// keeps out of reach: a miss is then printed with it and does not fail.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ReMId/func/PurityScan.h"
#include "TFile.h"
#include "TH1.h"
#include "Utilities/func/TargetCheck.h"

namespace {

[[noreturn]] void Usage(const std::string& why)
{
  std::fprintf(stderr,
               "remid_report: %s\nusage: remid_report [--dir DIR] [--detector NAME] [--purity P] [--target T] [--curve]\n"
               "                    [--out-of-reach DOC] HIST...\n",
               why.c_str());
  std::exit(2);
}

double Number(const char* option, const char* text)
{
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end) Usage(std::string(option) + " needs a number, not \"" + text + "\"");
  return v;
}

/// Adds the bins of DIR/NAME of `f` to `sum` (sized at the first file); refuses another binning.
void Add(TFile& f, const std::string& dir, const std::string& name, std::vector<double>& sum, const TH1*& first)
{
  const TH1* h = f.Get<TH1>((dir + "/" + name).c_str());
  if (!h) {
    std::fprintf(stderr, "remid_report: \"%s\" has no histogram %s/%s\n", f.GetName(), dir.c_str(), name.c_str());
    std::exit(2);
  }
  const std::size_t n = static_cast<std::size_t>(h->GetNbinsX()) + 2;
  if (sum.empty()) sum.assign(n, 0);
  if (sum.size() != n) {
    std::fprintf(stderr, "remid_report: %s/%s of \"%s\" has %zu bins, the first file's %zu\n", dir.c_str(),
                 name.c_str(), f.GetName(), n - 2, sum.size() - 2);
    std::exit(2);
  }
  for (std::size_t b = 0; b < n; ++b) sum[b] += h->GetBinContent(static_cast<int>(b));
  if (!first) first = h;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string dir = "remidvalidate", detector = "far", outOfReach;
  double purity = 0.95, goal = 0.80;
  std::vector<std::string> files;
  bool curve = false;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--dir") && more) dir = argv[++i];
    else if (!std::strcmp(argv[i], "--detector") && more) detector = argv[++i];
    else if (!std::strcmp(argv[i], "--purity") && more) purity = Number("--purity", argv[++i]);
    else if (!std::strcmp(argv[i], "--target") && more) goal = Number("--target", argv[++i]);
    else if (!std::strcmp(argv[i], "--curve")) curve = true;
    else if (!std::strcmp(argv[i], "--out-of-reach") && more) outOfReach = argv[++i];
    else if (argv[i][0] == '-') Usage(std::string("unknown option or missing value: ") + argv[i]);
    else files.emplace_back(argv[i]);
  }
  if (files.empty()) Usage("no histogram file");
  std::vector<double> cc, nc;
  std::vector<std::unique_ptr<TFile>> open;
  const TH1* axis = nullptr;
  for (const std::string& name : files) {
    open.emplace_back(TFile::Open(name.c_str()));
    if (!open.back() || open.back()->IsZombie()) {
      std::fprintf(stderr, "remid_report: cannot open \"%s\"\n", name.c_str());
      return 2;
    }
    Add(*open.back(), dir, "fbestcc", cc, axis);
    Add(*open.back(), dir, "fbestnc", nc, axis);
  }
  // Events without a value are filled at -1; the scan starts at the first bin above it.
  const int firstBin = axis->GetXaxis()->FindFixBin(-0.5);
  const remid::PurityPoint p = remid::EfficiencyAtPurity(cc, nc, static_cast<std::size_t>(firstBin), purity);
  double ncTotal = 0;
  for (double b : nc) ncTotal += b;
  std::printf("Muon identification (%s detector): %.0f muon-neutrino CC and %.0f NC events in %zu file(s)\n",
              detector.c_str(), p.signalTotal, ncTotal, files.size());
  if (curve) {
    std::printf("  %-8s %-10s %s\n", "value >=", "efficiency", "purity");
    double s = 0, b = 0;
    for (std::size_t i = cc.size(); i-- > static_cast<std::size_t>(firstBin);) {
      if (cc[i] == 0 && nc[i] == 0) continue;
      s += cc[i];
      b += nc[i];
      std::printf("  %-8.2f %-10.3f %-8.3f\n", axis->GetXaxis()->GetBinCenter(static_cast<int>(i)),
                  p.signalTotal > 0 ? s / p.signalTotal : 0, s / (s + b));
    }
    double ccNone = 0, ncNone = 0;
    for (int i = 0; i < firstBin; ++i) ccNone += cc[static_cast<std::size_t>(i)], ncNone += nc[static_cast<std::size_t>(i)];
    std::printf("  events without a value: %.0f CC, %.0f NC\n", ccNone, ncNone);
  }
  if (p.found)
    std::printf("  value >= %.2f: efficiency %.3f (%.0f of %.0f CC), purity %.3f (%.0f NC selected)\n",
                axis->GetXaxis()->GetBinCenter(static_cast<int>(p.bin)), p.Efficiency(), p.signal, p.signalTotal,
                p.Purity(), p.background);
  else
    std::printf("  no cut reaches purity %.2f\n", purity);
  char name[96];
  std::snprintf(name, sizeof name, "muon identification efficiency at purity %.2f (%s)", purity, detector.c_str());
  const double eff = p.found ? p.Efficiency() : 0;
  const target::Verdict v = target::Judge(name, eff, target::EfficiencyError(p.signal, p.signalTotal), ">=", goal);
  std::printf("%s\n", v.line.c_str());
  if (v.failed && !outOfReach.empty()) {
    std::printf("  out of reach on this detector, not failed: %s gives the full-size figure and the cause\n",
                outOfReach.c_str());
    return 0;
  }
  return v.failed ? 1 : 0;
}
