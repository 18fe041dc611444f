// pcorr_curves_maker: the particle correction curves from a ParticleCorrections histogram file.
//
//   pcorr_curves_maker <histogram file> [--dir <directory>] [--out pcorr_curves.root]
//
// For each type, from the energy-weighted cell-sum histograms of the study (directory default
// "pcorr", the study's usual label): "e" (depe2 + deppos2), "mu" (depmum2 + depmup2), "p"
// (depprot2), "pi" (deppip2 + deppim2), one TGraph of points (x, y) on the threshold grid x = 0,
// 0.5, ..., 20 MeV (ascending): y = 100 x (energy in cells whose sum lies above x) / (all energy),
// the overflow counting above every threshold; 100 everywhere for a type without energy.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TGraph.h"
#include "TH1.h"

namespace {

int Usage()
{
  std::cerr << "usage: pcorr_curves_maker <histogram file> [--dir <directory>] [--out pcorr_curves.root]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) return Usage();
  const std::string input = argv[1];
  std::string dir = "pcorr", out = "pcorr_curves.root";
  for (int i = 2; i < argc; i += 2) {
    const std::string key = argv[i];
    if (i + 1 >= argc) return Usage();
    if (key == "--dir")
      dir = argv[i + 1];
    else if (key == "--out")
      out = argv[i + 1];
    else
      return Usage();
  }
  std::unique_ptr<TFile> in(TFile::Open(input.c_str()));
  if (!in || in->IsZombie()) {
    std::cerr << "pcorr_curves_maker: cannot open \"" << input << "\"\n";
    return 1;
  }
  struct Curve {
    const char* name;
    std::vector<const char*> histograms;
  };
  const Curve curves[] = {{"e", {"depe2", "deppos2"}}, {"mu", {"depmum2", "depmup2"}}, {"p", {"depprot2"}},
                          {"pi", {"deppip2", "deppim2"}}};
  std::vector<double> grid;
  for (int k = 0; k <= 40; ++k) grid.push_back(0.5 * k);

  std::unique_ptr<TFile> file(TFile::Open(out.c_str(), "RECREATE"));
  if (!file || file->IsZombie()) {
    std::cerr << "pcorr_curves_maker: cannot write \"" << out << "\"\n";
    return 1;
  }
  for (const Curve& c : curves) {
    std::vector<const TH1*> hists;
    for (const char* h : c.histograms) {
      const std::string path = dir.empty() ? std::string(h) : dir + "/" + h;
      const auto* hist = dynamic_cast<const TH1*>(in->Get(path.c_str()));
      if (!hist) {
        std::cerr << "pcorr_curves_maker: \"" << input << "\" has no histogram \"" << path << "\"\n";
        return 1;
      }
      hists.push_back(hist);
    }
    std::vector<double> y;
    for (double x : grid) {
      double above = 0, all = 0;
      for (const TH1* h : hists)
        for (int b = 1; b <= h->GetNbinsX() + 1; ++b) {
          const double e = h->GetBinContent(b);
          all += e;
          if (b == h->GetNbinsX() + 1 || 1000 * h->GetXaxis()->GetBinCenter(b) > x) above += e;
        }
      y.push_back(all > 0 ? 100 * above / all : 100);
    }
    TGraph g(int(grid.size()), grid.data(), y.data());
    g.SetName(c.name);
    g.Write(c.name);
    std::printf("%s: %d points, %.2f%% above %.1f MeV, %.2f%% above %.1f MeV\n", c.name, g.GetN(), y[2], grid[2],
                y.back(), grid.back());
  }
  file->Close();
  return 0;
}
