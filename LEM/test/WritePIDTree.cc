// Test fixture: a training tree of the identification as lem::PIDTrainingTree writes it
// ("lempidtree/tree" in FILE), 400 hand-made records whose six inputs separate signal from
// background, a tenth of them neutral current and some without a match (pidExp -1).
#include <iostream>
#include <random>
#include <string>

#include "TFile.h"
#include "TTree.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FILE" << std::endl;
    return 2;
  }
  TFile f(argv[1], "RECREATE");
  f.mkdir("lempidtree")->cd();
  auto* t = new TTree("tree", "tree");
  double in[6] = {}, pidFit = 0, pidExp = 0, w = 1;
  int isSig = 0, isCC = 0;
  const char* names[6] = {"pidExtrap", "yexp", "qfracexp", "ediff", "calE", "enrichExp"};
  for (int v = 0; v < 6; ++v) t->Branch(names[v], &in[v], (std::string(names[v]) + "/D").c_str());
  t->Branch("pidFit", &pidFit, "pidFit/D");
  t->Branch("pidExp", &pidExp, "pidExp/D");
  t->Branch("myW", &w, "myW/D");
  t->Branch("isSig", &isSig, "isSig/I");
  t->Branch("isCC", &isCC, "isCC/I");
  std::mt19937 rng(4);
  std::normal_distribution<double> g(0, 0.15);
  for (int i = 0; i < 400; ++i) {
    isSig = i % 2;
    isCC = isSig || i % 10 != 0;
    const double mean = isSig ? 0.65 : 0.35;
    for (double& v : in) v = mean + g(rng);
    pidFit = mean + g(rng);
    pidExp = i % 25 == 3 ? -1 : in[0];
    w = isSig ? 0.5 + 0.5 * (i % 3) : 1;
    t->Fill();
  }
  t->Write();
  return 0;
}
