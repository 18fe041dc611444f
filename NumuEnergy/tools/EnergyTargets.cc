// Judges the energy targets on the samples of several validation jobs at once: reads the tree
// "<dir>/targets" ("sample", "ratio") of each histogram file, where <dir> is the analyzer's label
// ("showervalidation", "figures"; every directory holding a "targets" tree is read), pools the
// values per target and prints the "energy target:" lines of Utilities/func/EnergyTargets.h.
// Exit status 3 when a judged target is missed by more than twice its error, 1 on a file without
// such a tree.
//
//   energy_targets [--min-entries N] FILE.root ...
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"
#include "Utilities/func/EnergyTargets.h"

int main(int argc, char** argv)
{
  std::size_t minEntries = 20;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--min-entries" && i + 1 < argc)
      minEntries = std::strtoul(argv[++i], nullptr, 10);
    else
      paths.push_back(a);
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: energy_targets [--min-entries N] FILE.root ...\n");
    return 2;
  }
  std::map<int, std::vector<double>> samples;
  for (const std::string& path : paths) {
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    if (!f || f->IsZombie()) {
      std::fprintf(stderr, "energy_targets: cannot open \"%s\"\n", path.c_str());
      return 1;
    }
    int trees = 0;
    TIter next(f->GetListOfKeys());
    while (TKey* key = static_cast<TKey*>(next())) {
      auto* tree = dynamic_cast<TTree*>(f->Get((std::string(key->GetName()) + "/targets").c_str()));
      if (!tree) continue;
      ++trees;
      int sample = 0;
      double ratio = 0;
      tree->SetBranchAddress("sample", &sample);
      tree->SetBranchAddress("ratio", &ratio);
      for (Long64_t k = 0; k < tree->GetEntries(); ++k) {
        tree->GetEntry(k);
        samples[sample].push_back(ratio);
      }
    }
    if (trees == 0) {
      std::fprintf(stderr, "energy_targets: no \"targets\" tree in a directory of \"%s\"\n", path.c_str());
      return 1;
    }
  }
  bool ok = true;
  for (const auto& [code, values] : samples) ok = util::PrintEnergyTarget(code, values, minEntries) && ok;
  return ok ? 0 : 3;
}
