// Test fixture of the replay source: library event trees in the directory given as the argument.
//   replay_a.root: three events (hits in both views, a charge beyond the ADC range, one hit)
//   replay_b.root: three events, the second without hits
//   replay_notree.root: a ROOT file without "makelib/tree"
#include <iostream>
#include <string>
#include <vector>

#include "LEM/test/LemTestUtil.h"

#include "TFile.h"
#include "TH1F.h"
#include "TTree.h"

namespace {

void Write(const std::string& path, const std::vector<lem::EventSummary>& evs) {
  lemtest::RawCharges raw;
  TFile f(path.c_str(), "RECREATE");
  f.mkdir("makelib")->cd();
  auto* t = new TTree("tree", "tree");
  lem::EventSummary::InitToTree(t);
  for (const auto& e : evs) e.ToTree(t);
  t->Write();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " DIR" << std::endl;
    return 2;
  }
  const std::string dir = argv[1];
  using lemtest::Summary;
  Write(dir + "/replay_a.root", {Summary({{64, 128, 50}, {65, 120, 12.5}, {66, 130, 200}, {70, 0, 3.25}}),
                                 Summary({{64, 128, 1e5}, {65, 255, 40}}),
                                 Summary({{255, 128, 7}})});
  Write(dir + "/replay_b.root", {Summary({{64, 100, 80}, {65, 140, 1.5}}), Summary({}),
                                 Summary({{0, 0, 30}, {1, 200, 60}, {2, 129, 90}})});
  TFile f((dir + "/replay_notree.root").c_str(), "RECREATE");
  (new TH1F("h", "", 1, 0, 1))->Write();
  return 0;
}
