// Test tool: compares every histogram of the first file with the same one of the second, bin by
// bin (under- and overflow included), and the entry counts of every tree. Prints "histograms agree: N" and exits 0, or names the first
// difference and exits 1; 2 for a file that cannot be read.
#include <cstdio>
#include <memory>
#include <string>

#include "TDirectory.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"

namespace {

int Compare(TDirectory* a, TDirectory* b, const std::string& path, int& n)
{
  TIter next(a->GetListOfKeys());
  while (auto* key = static_cast<TKey*>(next())) {
    const std::string name = key->GetName(), where = path + name;
    TObject* oa = a->Get(name.c_str());
    TObject* ob = b->Get(name.c_str());
    if (!ob) {
      std::printf("%s: missing in the second file\n", where.c_str());
      return 1;
    }
    if (auto* da = dynamic_cast<TDirectory*>(oa)) {
      auto* db = dynamic_cast<TDirectory*>(ob);
      if (!db || Compare(da, db, where + "/", n) != 0) return 1;
      continue;
    }
    if (auto* ta = dynamic_cast<TTree*>(oa)) {
      auto* tb = dynamic_cast<TTree*>(ob);
      if (!tb || ta->GetEntries() != tb->GetEntries()) {
        std::printf("%s: tree entries differ\n", where.c_str());
        return 1;
      }
      continue;
    }
    auto* ha = dynamic_cast<TH1*>(oa);
    auto* hb = dynamic_cast<TH1*>(ob);
    if (!ha) continue;
    if (!hb || ha->GetNcells() != hb->GetNcells() || ha->GetEntries() != hb->GetEntries()) {
      std::printf("%s: binning or entries differ\n", where.c_str());
      return 1;
    }
    for (int i = 0; i < ha->GetNcells(); ++i)
      if (ha->GetBinContent(i) != hb->GetBinContent(i)) {
        std::printf("%s: bin %d differs (%g, %g)\n", where.c_str(), i, ha->GetBinContent(i), hb->GetBinContent(i));
        return 1;
      }
    ++n;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s first.root second.root\n", argv[0]);
    return 2;
  }
  std::unique_ptr<TFile> a(TFile::Open(argv[1])), b(TFile::Open(argv[2]));
  if (!a || a->IsZombie() || !b || b->IsZombie()) {
    std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  int n = 0;
  if (Compare(a.get(), b.get(), "", n) != 0) return 1;
  std::printf("histograms agree: %d\n", n);
  return 0;
}
