// The reconstructed-variable identifier's electron identification on the sample trees of
// RvpTrainingTree ("rvpsample/rvp" of any number of files): for each output (Value() and the
// 12-input RVP12()) the signal efficiency at 90 % rejection of muon-neutrino CC slices and, apart,
// of NC slices, with its binomial error over the signal slices, judged against the target (0.50)
// by the shared rule: exit 1 when a judged figure misses by more than twice its error, 2 on bad
// input. docs/validation.md and docs/nue-selection.md give the sample and the figures. With
// --weights DIR the two outputs are those of DIR's classifier files on the stored inputs instead
// of the stored outputs (other files judged on the same sample).
//
//   rvp_figures [--target F] [--weights DIR] FILE...
#include <array>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecVarPID/func/RvpVariables.h"
#include "TFile.h"
#include "TMVA/Reader.h"
#include "TTree.h"
#include "Utilities/func/TargetCheck.h"

namespace {

[[noreturn]] void Usage(const std::string& why)
{
  std::fprintf(stderr, "rvp_figures: %s\nusage: rvp_figures [--target F] [--weights DIR] FILE...\n", why.c_str());
  std::exit(2);
}

struct Scores {
  std::vector<float> value[3], rvp12[3];  // by class: signal, numu CC, NC
};

/// The identifier's two classifiers of a directory, bound to one array of the fifteen inputs.
struct Classifiers {
  std::array<float, 15> inputs{};
  TMVA::Reader reader15{"Silent"}, reader12{"Silent"};
  explicit Classifiers(const std::string& dir)
  {
    for (int i = 0; i < 15; ++i) {
      reader15.AddVariable(rvp::kRvpInputNames[i], &inputs[i]);
      if (i < 12) reader12.AddVariable(rvp::kRvpInputNames[i], &inputs[i]);
    }
    try {
      reader15.BookMVA("BDT method", dir + "/BDT_15vars_20130408.xml");
      reader12.BookMVA("BDT method", dir + "/BDT_12vars_20121102.xml");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "rvp_figures: %s\n", e.what());
      std::exit(2);
    }
  }
};

void Read(const std::string& name, Classifiers* classifiers, Scores& out)
{
  std::unique_ptr<TFile> f(TFile::Open(name.c_str()));
  TTree* tree = f && !f->IsZombie() ? f->Get<TTree>("rvpsample/rvp") : nullptr;
  if (!tree) {
    std::fprintf(stderr, "rvp_figures: \"%s\" has no tree rvpsample/rvp\n", name.c_str());
    std::exit(2);
  }
  std::vector<const char*> branches = {"cls", "rvp", "rvp12"};
  if (classifiers) branches.insert(branches.end(), rvp::kRvpInputNames.begin(), rvp::kRvpInputNames.end());
  for (const char* b : branches)
    if (!tree->GetBranch(b)) {
      std::fprintf(stderr, "rvp_figures: the tree rvpsample/rvp of \"%s\" has no branch \"%s\"\n", name.c_str(), b);
      std::exit(2);
    }
  int cls = 0;
  float value = 0, rvp12 = 0;
  tree->SetBranchAddress("cls", &cls);
  tree->SetBranchAddress("rvp", &value);
  tree->SetBranchAddress("rvp12", &rvp12);
  if (classifiers)
    for (int k = 0; k < 15; ++k) tree->SetBranchAddress(rvp::kRvpInputNames[k], &classifiers->inputs[k]);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    if (classifiers) {
      value = float(classifiers->reader15.EvaluateMVA("BDT method"));
      rvp12 = float(classifiers->reader12.EvaluateMVA("BDT method"));
    }
    if (cls < 0 || cls > 2) {
      std::fprintf(stderr, "rvp_figures: \"%s\" entry %lld: class %d is not 0, 1 or 2\n", name.c_str(), (long long)i,
                   cls);
      std::exit(2);
    }
    out.value[cls].push_back(value);
    out.rvp12[cls].push_back(rvp12);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  double goal = 0.50;
  std::string weights;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--target") {
      try {
        goal = target::TargetOption(argc, argv, i);
      } catch (const std::invalid_argument& e) {
        Usage(e.what());
      }
    } else if (a == "--weights") {
      if (i + 1 >= argc) Usage("no directory after --weights");
      weights = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      Usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) Usage("no input file");
  std::unique_ptr<Classifiers> classifiers;
  if (!weights.empty()) classifiers = std::make_unique<Classifiers>(weights);
  Scores s;
  for (const std::string& f : files) Read(f, classifiers.get(), s);
  const char* const names[3] = {"nue CC", "numu CC", "NC"};
  std::printf("==================== variable-score identifier ====================\n");
  if (classifiers) std::printf("outputs of the classifier files in %s\n", weights.c_str());
  std::printf("slices from %zu file(s): %s %zu, %s %zu, %s %zu\n", files.size(), names[0], s.value[0].size(), names[1],
              s.value[1].size(), names[2], s.value[2].size());
  for (int c = 0; c < 3; ++c)
    if (s.value[c].empty()) {
      std::fprintf(stderr, "rvp_figures: no %s slices in the input\n", names[c]);
      return 2;
    }
  bool failed = false;
  for (int which = 0; which < 2; ++which) {
    const auto& scores = which == 0 ? s.value : s.rvp12;
    const std::string output = which == 0 ? "Value()" : "RVP12()";
    for (int bkg = 1; bkg <= 2; ++bkg) {
      const target::RejectionCut p = target::EfficiencyAtRejection(scores[0], scores[bkg], 0.90);
      std::printf("%s: cut %.4f rejects %.4f of %ld %s slices, passes %ld of %ld %s slices\n", output.c_str(), p.cut,
                  p.rejection, p.backgroundTotal, names[bkg], p.signalPass, p.signalTotal, names[0]);
      const target::Verdict v =
          target::Judge("rvp " + output + " nue CC efficiency at 90% rejection of " + names[bkg], p.efficiency,
                        target::EfficiencyError(double(p.signalPass), double(p.signalTotal)), ">=", goal);
      std::printf("%s\n", v.line.c_str());
      failed = failed || v.failed;
    }
  }
  std::printf("===================================================================\n");
  return failed ? 1 : 0;
}
