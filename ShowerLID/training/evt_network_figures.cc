// The electron identification's event network (NueSel's mlp_evt, a ROOT MLP text file) scored on
// the slice records of EIDAnnSampleWriter samples (tree "trainTree_evt"): the signal efficiency at
// 90, 95 and 99 % rejection of muon-neutrino CC slices and, apart, of NC slices, and the 90 % ones
// judged against the target (0.50) by the shared rule. The job does not evaluate the network (it
// loads it), so its figures come from here. Each file is named with its sample's kind: "nue=" (its
// type-1 slices are the signal), "numu=" and "nc=" (their type-0 slices the two backgrounds).
// Exit 1 when a judged figure misses by more than twice its binomial error, 2 on bad input.
//
//   evt_network_figures [--target F] NETWORK nue=FILE... numu=FILE... nc=FILE...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TFile.h"
#include "TMultiLayerPerceptron.h"
#include "TTree.h"
#include "Utilities/func/TargetCheck.h"

namespace {

// The network's inputs in NueSel's order (RecoQWShower/NueSel_module.cc) and its layout.
constexpr const char* kInputs[12] = {"egLLL", "egLLT", "epi0LLL", "epi0LLT", "epLLL",   "epLLT",
                                     "enLLL", "enLLT", "epiLLL",  "epiLLT",  "pi0mass", "vtxgev"};
constexpr const char* kLayout = "egLLL,egLLT,epi0LLL,epi0LLT,epLLL,epLLT,enLLL,enLLT,epiLLL,epiLLT,pi0mass,vtxgev:18:12:6:type";
constexpr const char* kKinds[3] = {"nue", "numu", "nc"};
constexpr const char* kNames[3] = {"nue CC", "numu CC", "NC"};

[[noreturn]] void Fail(const std::string& why)
{
  std::fprintf(stderr, "evt_network_figures: %s\n", why.c_str());
  std::exit(2);
}

[[noreturn]] void Usage(const std::string& why)
{
  std::fprintf(stderr, "evt_network_figures: %s\nusage: evt_network_figures [--target F] NETWORK nue=FILE... numu=FILE... nc=FILE...\n",
               why.c_str());
  std::exit(2);
}

/// Scores of the kind's slices of one file into `out`; returns the entries of the other type.
long Read(const std::string& name, int kind, const TMultiLayerPerceptron& mlp, std::vector<float>& out)
{
  std::unique_ptr<TFile> f(TFile::Open(name.c_str()));
  TTree* tree = f && !f->IsZombie() ? f->Get<TTree>("trainTree_evt") : nullptr;
  if (!tree) Fail("\"" + name + "\" has no tree trainTree_evt");
  float values[12] = {};
  int type = 0;
  for (int i = 0; i < 12; ++i) {
    if (!tree->GetBranch(kInputs[i])) Fail("the tree trainTree_evt of \"" + name + "\" has no branch \"" + kInputs[i] + "\"");
    tree->SetBranchAddress(kInputs[i], &values[i]);
  }
  if (!tree->GetBranch("type")) Fail("the tree trainTree_evt of \"" + name + "\" has no branch \"type\"");
  tree->SetBranchAddress("type", &type);
  const int wanted = kind == 0 ? 1 : 0;
  long other = 0;
  for (Long64_t e = 0; e < tree->GetEntries(); ++e) {
    tree->GetEntry(e);
    if (type != wanted) {
      ++other;
      continue;
    }
    double in[12];
    for (int i = 0; i < 12; ++i) in[i] = values[i];
    out.push_back(float(mlp.Evaluate(0, in)));
  }
  return other;
}

}  // namespace

int main(int argc, char** argv)
{
  double goal = 0.50;
  std::string network;
  std::vector<std::string> files[3];
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--target") {
      try {
        goal = target::TargetOption(argc, argv, i);
      } catch (const std::invalid_argument& e) {
        Usage(e.what());
      }
    } else if (a.rfind("--", 0) == 0) {
      Usage("unknown option " + a);
    } else if (network.empty()) {
      network = a;
    } else {
      const auto eq = a.find('=');
      int k = 0;
      while (k < 3 && a.substr(0, eq) != kKinds[k]) ++k;
      if (eq == std::string::npos || k == 3 || eq + 1 == a.size())
        Usage("\"" + a + "\" is not KIND=FILE with KIND nue, numu or nc");
      files[k].push_back(a.substr(eq + 1));
    }
  }
  if (network.empty()) Usage("no network file");
  for (int k = 0; k < 3; ++k)
    if (files[k].empty()) Usage(std::string("no ") + kKinds[k] + "= file");
  if (!std::ifstream(network)) Fail("cannot read the network \"" + network + "\"");
  TMultiLayerPerceptron mlp(kLayout, nullptr, "Entry$%2==0", "", TNeuron::kSigmoid);
  if (!mlp.LoadWeights(network.c_str())) Fail("cannot load the network \"" + network + "\"");

  std::vector<float> scores[3];
  long other[3] = {};
  for (int k = 0; k < 3; ++k)
    for (const std::string& f : files[k]) other[k] += Read(f, k, mlp, scores[k]);
  std::printf("==================== event network figures ====================\n");
  std::printf("network %s\n", network.c_str());
  std::printf("slices: %s %zu, %s %zu, %s %zu (left out, of the other type: %ld, %ld, %ld)\n", kNames[0],
              scores[0].size(), kNames[1], scores[1].size(), kNames[2], scores[2].size(), other[0], other[1], other[2]);
  for (int k = 0; k < 3; ++k)
    if (scores[k].empty()) Fail(std::string("no ") + kNames[k] + " slices in the input");
  bool failed = false;
  for (int bkg = 1; bkg <= 2; ++bkg) {
    std::string line = std::string("against ") + kNames[bkg] + ":";
    for (double r : {0.90, 0.95, 0.99}) {
      const target::RejectionCut p = target::EfficiencyAtRejection(scores[0], scores[bkg], r);
      char buf[96];
      std::snprintf(buf, sizeof buf, "  eff@%.0f%% %.3f (cut %.3g, rejection %.3f)", r * 100, p.efficiency, p.cut,
                    p.rejection);
      line += buf;
    }
    std::printf("%s\n", line.c_str());
    const target::RejectionCut p = target::EfficiencyAtRejection(scores[0], scores[bkg], 0.90);
    const target::Verdict v =
        target::Judge(std::string("event network nue CC efficiency at 90% rejection of ") + kNames[bkg],
                      p.efficiency, target::EfficiencyError(double(p.signalPass), double(p.signalTotal)), ">=", goal);
    std::printf("%s\n", v.line.c_str());
    failed = failed || v.failed;
  }
  std::printf("===============================================================\n");
  return failed ? 1 : 0;
}
