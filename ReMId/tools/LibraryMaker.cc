// lepton_score_library_maker: the four likelihood histogram files of the muon identification
// from the sample trees of ReMIdTrain ("CreateSampleTrees"), or flat bootstrap files.
//
//   lepton_score_library_maker [--bootstrap] [--tree-dir DIR] --output-dir OUT [sample.root ...]
//
// Muon samples are |pdg| 13, pion samples |pdg| 211; x = "distFromEnd", y = "dedx" (used samples
// only) or "scatVar". Binning in docs/muon-neutrino.md. Bootstrap files hold 1 in every bin (a
// uniform likelihood) so that the first sample jobs can run before any sample exists.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TH2D.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

struct Binning {
  int nx;
  double xlo, xhi;
  int ny;
  double ylo, yhi;
};
// Remaining range 0-3000 cm in 50 cm columns; dE/dx 0-0.02 GeV/cm; scattering 0-0.002 rad^2/cm.
constexpr Binning kDedx{60, 0, 3000, 100, 0, 0.02};
constexpr Binning kScat{60, 0, 3000, 100, 0, 0.002};

struct Output {
  const char* file;
  const char* name;
  const char* title;
  Binning bins;
  bool dedx;
  int pdg;
};
const Output kOutputs[4] = {
  {"DedxVxSignal.root", "DedxVxS", "muon;distance from end (cm);dE/dx (GeV/cm)", kDedx, true, 13},
  {"DedxVxBackground.root", "DedxVxB", "pion;distance from end (cm);dE/dx (GeV/cm)", kDedx, true, 211},
  {"ScatVxSignal.root", "ScatVxS", "muon;distance from end (cm);scattering (rad^{2}/cm)", kScat, false, 13},
  {"ScatVxBackground.root", "ScatVxB", "pion;distance from end (cm);scattering (rad^{2}/cm)", kScat, false, 211},
};

TTree* Tree(TFile& f, const std::string& path, const std::string& file)
{
  TTree* t = f.Get<TTree>(path.c_str());
  if (!t) throw cet::exception("LibraryMaker") << "tree \"" << path << "\" is missing from \"" << file << "\"\n";
  return t;
}

void Fill(const std::string& file, const std::string& dir, std::vector<TH2D>& hists, long& nDedx, long& nScat)
{
  std::unique_ptr<TFile> f(TFile::Open(file.c_str(), "READ"));
  if (!f || f->IsZombie() || !f->IsOpen()) throw cet::exception("LibraryMaker") << "cannot open \"" << file << "\"\n";
  {
    TTree* t = Tree(*f, dir + "/fDedxSample", file);
    float dedx = 0, dist = 0;
    int pdg = 0;
    bool used = false;
    t->SetBranchAddress("dedx", &dedx);
    t->SetBranchAddress("distFromEnd", &dist);
    t->SetBranchAddress("pdg", &pdg);
    t->SetBranchAddress("used", &used);
    for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      if (!used) continue;
      if (std::abs(pdg) == 13) hists[0].Fill(dist, dedx), ++nDedx;
      else if (std::abs(pdg) == 211) hists[1].Fill(dist, dedx), ++nDedx;
    }
  }
  {
    TTree* t = Tree(*f, dir + "/fScatSample", file);
    float scat = 0, dist = 0;
    int pdg = 0;
    t->SetBranchAddress("scatVar", &scat);
    t->SetBranchAddress("distFromEnd", &dist);
    t->SetBranchAddress("pdg", &pdg);
    for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      if (std::abs(pdg) == 13) hists[2].Fill(dist, scat), ++nScat;
      else if (std::abs(pdg) == 211) hists[3].Fill(dist, scat), ++nScat;
    }
  }
}

int Usage()
{
  std::cerr << "usage: lepton_score_library_maker [--bootstrap] [--tree-dir DIR] --output-dir OUT [sample.root ...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv)
{
  bool bootstrap = false;
  std::string outDir, treeDir = "remidtrain";
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bootstrap") bootstrap = true;
    else if (a == "--output-dir" && i + 1 < argc) outDir = argv[++i];
    else if (a == "--tree-dir" && i + 1 < argc) treeDir = argv[++i];
    else if (!a.empty() && a[0] == '-') return Usage();
    else inputs.push_back(a);
  }
  if (outDir.empty() || (!bootstrap && inputs.empty())) return Usage();
  if (outDir.back() != '/') outDir += '/';
  try {
    std::vector<TH2D> hists;
    for (const Output& o : kOutputs) {
      hists.emplace_back(o.name, o.title, o.bins.nx, o.bins.xlo, o.bins.xhi, o.bins.ny, o.bins.ylo, o.bins.yhi);
      hists.back().SetDirectory(nullptr);
    }
    long nDedx = 0, nScat = 0;
    if (bootstrap)
      for (TH2D& h : hists)
        for (int i = 1; i <= h.GetNbinsX(); ++i)
          for (int j = 1; j <= h.GetNbinsY(); ++j) h.SetBinContent(i, j, 1.0);
    else
      for (const std::string& in : inputs) Fill(in, treeDir, hists, nDedx, nScat);
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string path = outDir + kOutputs[k].file;
      std::unique_ptr<TFile> f(TFile::Open(path.c_str(), "RECREATE"));
      if (!f || f->IsZombie()) throw cet::exception("LibraryMaker") << "cannot create \"" << path << "\"\n";
      f->WriteTObject(&hists[k]);
      f->Close();
      std::printf("lepton_score_library_maker: wrote %s (%s, %.0f entries%s)\n", path.c_str(), kOutputs[k].name,
                  hists[k].GetEntries(), bootstrap ? ", bootstrap" : "");
    }
    if (!bootstrap && (nDedx == 0 || nScat == 0))
      throw cet::exception("LibraryMaker") << "the samples hold no muon or pion entries (dE/dx " << nDedx
                                           << ", scattering " << nScat << ")\n";
  }
  catch (const cet::exception& e) {
    std::cerr << "lepton_score_library_maker: " << e.what();
    return 1;
  }
  return 0;
}
