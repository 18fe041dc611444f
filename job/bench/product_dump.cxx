// product_dump FILE...: one line per tree, branch and entry of every tree in each file (event
// files: one branch per product; summary files: one branch per record member), with the entry's
// size and a 64-bit FNV-1a hash of its bytes as stored before compression:
//   <tree> <branch> <entry> <bytes> <hash>
// Two runs' dumps compared with diff name every product and entry that differs, whatever the
// compression or the file's own identifiers (UUIDs, dates). Needs no dictionaries: the bytes are
// the branch's own.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "TBranch.h"
#include "TFile.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"

namespace {

// The entry bytes of a branch, through its protected locator.
struct EntryBytes : TBranch {
  static bool Get(TBranch& b, Long64_t entry, const char*& data, size_t& size) {
    return (b.*(&EntryBytes::LocateEntry))(entry, data, size);
  }
};

uint64_t Fnv1a(const char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  return h;
}

void DumpBranch(const std::string& tree, TBranch& b) {
  // A split object's own branch holds nothing: its members' branches hold the values.
  const bool holdsValues = b.GetSubBranches().empty() || b.GetWriteBasket() > 0;
  for (Long64_t e = 0; holdsValues && e < b.GetEntries(); ++e) {
    const char* data = nullptr;
    size_t size = 0;
    if (!EntryBytes::Get(b, e, data, size)) {
      std::printf("%s %s %lld missing\n", tree.c_str(), b.GetName(), static_cast<long long>(e));
      continue;
    }
    std::printf("%s %s %lld %zu %016llx\n", tree.c_str(), b.GetName(), static_cast<long long>(e), size,
                static_cast<unsigned long long>(Fnv1a(data, size)));
  }
  for (TBranch* sub : b.GetSubBranches()) DumpBranch(tree, *sub);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: product_dump FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    TFile* f = TFile::Open(argv[i]);
    if (!f || !f->IsOpen()) {
      std::fprintf(stderr, "product_dump: cannot open %s\n", argv[i]);
      return 1;
    }
    std::vector<std::string> trees;
    for (TObject* o : *f->GetListOfKeys()) {
      auto* key = static_cast<TKey*>(o);
      if (std::string(key->GetClassName()) == "TTree") trees.emplace_back(key->GetName());
    }
    try {
      for (const std::string& name : trees) {
        auto* t = f->Get<TTree>(name.c_str());
        if (!t) continue;
        for (TObject* o : *t->GetListOfBranches()) DumpBranch(name, *static_cast<TBranch*>(o));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "product_dump: %s: %s\n", argv[i], e.what());
      return 1;
    }
    f->Close();
  }
  return 0;
}
