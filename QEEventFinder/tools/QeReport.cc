// The quasi-elastic identification's figures from QeFinderVal's histograms: for the one-track,
// the two-track and both topologies, the efficiency for true muon-neutrino CC quasi-elastic
// slices and the purity of the selected slices, with the selection "score above the bin edge
// nearest 0.5" of the "Pid" histograms, summed over the given files. With --previous, the
// efficiency and purity of both topologies are judged against former figures by the shared rule
// (a regression beyond twice the binomial error fails). Exits 0, 1 on a regression, 2 on bad input.
//
//   qe_report [--dir DIR (qefinderval)] [--cut C (0.5)] [--previous EFFICIENCY PURITY] HIST...
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TH1.h"
#include "Utilities/func/TargetCheck.h"

namespace {

[[noreturn]] void Usage(const char* why)
{
  std::fprintf(stderr, "qe_report: %s\nusage: qe_report [--dir DIR] [--cut C] [--previous EFFICIENCY PURITY] HIST...\n",
               why);
  std::exit(2);
}

struct Counts {
  double qeAll = 0, qeSel = 0, nonQeSel = 0;
};

TH1* Hist(TFile& f, const std::string& dir, const std::string& name)
{
  TH1* h = f.Get<TH1>((dir + "/" + name).c_str());
  if (!h) {
    std::fprintf(stderr, "qe_report: \"%s\" has no histogram %s/%s\n", f.GetName(), dir.c_str(), name.c_str());
    std::exit(2);
  }
  return h;
}

/// Sum of the bins from `first` up, overflow included.
double Above(const TH1* h, int first)
{
  double s = 0;
  for (int b = first; b <= h->GetNbinsX() + 1; ++b) s += h->GetBinContent(b);
  return s;
}

void Print(const char* what, const Counts& c)
{
  const double eff = c.qeAll > 0 ? c.qeSel / c.qeAll : 0;
  const double sel = c.qeSel + c.nonQeSel;
  const double pur = sel > 0 ? c.qeSel / sel : 0;
  std::printf("  %-10s efficiency %.3f (%.0f of %.0f true QE)   purity %.3f (%.0f of %.0f selected)\n", what, eff,
              c.qeSel, c.qeAll, pur, c.qeSel, sel);
}

double Number(const char* option, const char* text)
{
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end) Usage((std::string(option) + " needs a number, not \"" + text + "\"").c_str());
  return v;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string dir = "qefinderval";
  std::vector<std::string> files;
  double cut = 0.5, previousEff = -1, previousPur = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else if (!std::strcmp(argv[i], "--cut") && i + 1 < argc) cut = Number("--cut", argv[++i]);
    else if (!std::strcmp(argv[i], "--previous") && i + 2 < argc) {
      previousEff = Number("--previous", argv[++i]);
      previousPur = Number("--previous", argv[++i]);
    }
    else if (argv[i][0] == '-') Usage((std::string("unknown option or missing value: ") + argv[i]).c_str());
    else files.emplace_back(argv[i]);
  }
  if (files.empty()) Usage("no histogram file");
  Counts total, topo[2];
  double edge = 0;
  for (const std::string& file : files) {
    std::unique_ptr<TFile> f(TFile::Open(file.c_str()));
    if (!f || f->IsZombie()) {
      std::fprintf(stderr, "qe_report: cannot open \"%s\"\n", file.c_str());
      return 2;
    }
    for (int t = 0; t < 2; ++t) {
      const std::string n = t == 0 ? "1Trk" : "2Trk";
      const TH1* qe = Hist(*f, dir, "Pid" + n + "TrueQE");
      const TH1* nonQe = Hist(*f, dir, "Pid" + n + "TrueNonQE");
      // The bin edge nearest the cut: selected slices are the bins from that edge up.
      int first = 1;
      for (int b = 1; b <= qe->GetNbinsX() + 1; ++b)
        if (std::fabs(qe->GetXaxis()->GetBinLowEdge(b) - cut) < std::fabs(qe->GetXaxis()->GetBinLowEdge(first) - cut))
          first = b;
      edge = qe->GetXaxis()->GetBinLowEdge(first);
      const Counts c{Above(qe, 0), Above(qe, first), Above(nonQe, first)};
      for (Counts* sum : {&topo[t], &total}) {
        sum->qeAll += c.qeAll;
        sum->qeSel += c.qeSel;
        sum->nonQeSel += c.nonQeSel;
      }
    }
  }
  std::printf("Quasi-elastic identification: score >= %.3f (bin edge nearest %.3f)\n", edge, cut);
  Print("1 track", topo[0]);
  Print("2 tracks", topo[1]);
  Print("both", total);
  if (previousEff < 0) return 0;
  const double sel = total.qeSel + total.nonQeSel;
  const double eff = total.qeAll > 0 ? total.qeSel / total.qeAll : 0, pur = sel > 0 ? total.qeSel / sel : 0;
  const target::Verdict e = target::Judge("quasi-elastic efficiency, no regression", eff,
                                          target::EfficiencyError(total.qeSel, total.qeAll), ">=", previousEff);
  const target::Verdict p = target::Judge("quasi-elastic purity, no regression", pur,
                                          target::EfficiencyError(total.qeSel, sel), ">=", previousPur);
  std::printf("%s\n%s\n", e.line.c_str(), p.line.c_str());
  return e.failed || p.failed ? 1 : 0;
}
