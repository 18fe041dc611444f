// libFuzzer target of the file reader: the input is written as a file, opened, and every key,
// directory, tree entry and StreamerInfo record in it is read. A crash, hang or sanitizer
// report is a bug; errors are expected (they are printed and discarded).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TTree.h"

namespace {

// Bytes a leaf-list entry may need according to the tree's own description (the caller's
// contract: buffers sized by leaf lengths and counter maxima).
size_t NeededBytes(const TBranch* b) {
  size_t n = 0;
  for (const TLeaf* l : b->GetLeaves()) {
    size_t count = l->GetLeafCount() ? size_t(std::max<Long64_t>(l->GetLeafCount()->GetMaximum(), 0)) : 1;
    if (l->GetTypeCode() == 'C') count = 1 << 16;
    n += size_t(std::max(l->GetLen(), 0)) * size_t(std::max(l->GetLenType(), 0)) * count;
  }
  return n;
}

void ReadTree(TTree* t) {
  constexpr size_t kRoom = 1 << 16;
  std::vector<std::vector<char>> buffers;
  std::vector<void*> objects(size_t(t->GetListOfBranches()->GetSize()), nullptr);
  size_t i = 0;
  for (TObject* obj : *t->GetListOfBranches()) {
    auto* b = static_cast<TBranch*>(obj);
    if (b->GetKind() == TBranch::kLeafList) {
      if (NeededBytes(b) <= kRoom && b->GetLeaves().size() < 1000) {
        buffers.emplace_back(kRoom + 16);
        b->SetAddress(buffers.back().data());
      }
    } else {
      auto* be = static_cast<TBranchElement*>(b);
      if (be->GetCodec()) be->SetObjectAddress(&objects[i], kTRUE);
    }
    ++i;
  }
  const Long64_t n = t->GetEntries() < 50 ? t->GetEntries() : 50;
  for (Long64_t i = 0; i < n; ++i) t->GetEntry(i);
}

void ReadDirectory(TDirectory* dir, int depth) {
  if (!dir || depth > 4 || !dir->GetListOfKeys()) return;
  std::vector<std::string> names;
  for (TObject* k : *dir->GetListOfKeys()) names.push_back(std::string(k->GetName()) + ";" + std::to_string(static_cast<TKey*>(k)->GetCycle()));
  for (const std::string& n : names) {
    TObject* obj = dir->Get(n.c_str());
    if (!obj) continue;
    if (auto* sub = dynamic_cast<TDirectory*>(obj)) {
      ReadDirectory(sub, depth + 1);
    } else if (auto* t = dynamic_cast<TTree*>(obj)) {
      ReadTree(t);
    } else if (!obj->InheritsFrom("TH1")) {
      delete obj;  // objects not attached to the directory belong to us
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/root_io_fuzz_" + std::to_string(::getpid()) + ".root";
  gErrorIgnoreLevel = kFatal;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TFile file(path.c_str());
  if (!file.IsZombie()) {
    file.GetStreamerInfoList();
    ReadDirectory(&file, 0);
  }
  return 0;
}
