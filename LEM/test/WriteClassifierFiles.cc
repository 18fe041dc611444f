// Test fixture: a small decision forest ("dectree.root", trained on a separable random sample of
// the six identification inputs) and a flattening histogram ("flatten.root", "conv": 100 bins on
// [0, 1], content = the bin's upper edge) in the directory given as the argument.
#include <iostream>
#include <random>
#include <string>

#include "LEM/func/DecisionTree.h"

#include "TFile.h"
#include "TH1F.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " DIR" << std::endl;
    return 2;
  }
  const std::string dir = argv[1];
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0, 1);
  std::vector<lem::dec::Evt> evts(2000);
  for (size_t i = 0; i < evts.size(); ++i) {
    evts[i].isSig = i % 2 == 0;
    for (double& v : evts[i].vars) v = 0.3 * g(rng) + (evts[i].isSig ? 0.6 : 0.3);
  }
  lem::dec::Forest::Train(evts, 5, false, 7).ToFile(dir + "/dectree.root");
  TFile f((dir + "/flatten.root").c_str(), "RECREATE");
  TH1F* conv = new TH1F("conv", "", 100, 0, 1);
  for (int b = 0; b <= 101; ++b) conv->SetBinContent(b, b / 100.);
  conv->Write();
  f.Close();
  return 0;
}
