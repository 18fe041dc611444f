#include "TChain.h"

#include <algorithm>

#include "TFile.h"
#include "TROOT.h"

ClassImp(TChain)

TChain::TChain() : TTree() {}

TChain::TChain(const char* name, const char* title) : TTree() {
  fTreePath = name ? name : "";
  const size_t slash = fTreePath.rfind('/');
  SetName(slash == std::string::npos ? fTreePath.c_str() : fTreePath.substr(slash + 1).c_str());
  SetTitle(title ? title : "");
  fOffsets.push_back(0);
}

TChain::~TChain() {
  fTree = nullptr;
  fFile.reset();
}

Int_t TChain::Add(const char* filename, Long64_t nentries) {
  Long64_t n = nentries;
  if (n < 0) {
    TDirectory::TContext keep;  // opening a file must not change the caller's directory
    TFile f(filename);
    if (f.IsZombie()) return 0;
    auto* t = dynamic_cast<TTree*>(f.Get(fTreePath.c_str()));
    if (!t) {
      Error("Add", "file %s has no tree %s", filename, fTreePath.c_str());
      return 0;
    }
    n = t->GetEntries();
  }
  fFiles.emplace_back(filename);
  fTotalEntries += n;
  fOffsets.push_back(fTotalEntries);
  return 1;
}

Bool_t TChain::LoadFile(Int_t index) {
  if (index == fCurrent && fTree) return kTRUE;
  fTree = nullptr;
  fFile.reset();
  fCurrent = -1;
  TDirectory::TContext keep;
  fFile.reset(new TFile(fFiles[size_t(index)].c_str()));
  if (fFile->IsZombie()) {
    fFile.reset();
    return kFALSE;
  }
  fTree = dynamic_cast<TTree*>(fFile->Get(fTreePath.c_str()));
  if (!fTree) {
    Error("LoadTree", "file %s has no tree %s", fFiles[size_t(index)].c_str(), fTreePath.c_str());
    fFile.reset();
    return kFALSE;
  }
  fCurrent = index;
  for (const Binding& b : fBindings) Bind(b, nullptr);
  return kTRUE;
}

Long64_t TChain::LoadTree(Long64_t entry) {
  if (entry < 0 || entry >= fTotalEntries) return -1;
  // offsets ascend: the file is the last one starting at or before entry.
  Int_t index = Int_t(std::upper_bound(fOffsets.begin(), fOffsets.end(), entry) - fOffsets.begin()) - 1;
  while (index + 1 < Int_t(fOffsets.size()) && fOffsets[size_t(index) + 1] == fOffsets[size_t(index)]) ++index;
  if (!LoadFile(index)) return -1;
  return entry - fOffsets[size_t(index)];
}

Int_t TChain::GetEntry(Long64_t entry, Int_t getall) {
  const Long64_t local = LoadTree(entry);
  if (local < 0) return 0;
  fReadEntry = entry;
  return fTree->GetEntry(local, getall);
}

Int_t TChain::Bind(const Binding& b, TBranch** ptr) {
  if (!fTree) return kMatch;
  if (b.fType == 'E') return fTree->SetBranchAddressObject(b.fName.c_str(), b.fAddress, b.fCodec, b.fIsPointer, ptr);
  if (b.fType == 0) return fTree->SetBranchAddress(b.fName.c_str(), b.fAddress, ptr);
  return fTree->SetBranchAddressTyped(b.fName.c_str(), b.fAddress, b.fType, ptr);
}

namespace {
template <class B>
void Remember(std::vector<B>& bindings, const B& b) {
  for (B& old : bindings) {
    if (old.fName == b.fName) {
      old = b;
      return;
    }
  }
  bindings.push_back(b);
}
}  // namespace

Int_t TChain::SetBranchAddress(const char* bname, void* add, TBranch** ptr) {
  Binding b{bname, add, 0, nullptr, kFALSE};
  if (fCurrent < 0 && !fFiles.empty()) LoadFile(0);
  Int_t rc = Bind(b, ptr);
  if (rc >= 0) Remember(fBindings, b);
  return rc;
}

Int_t TChain::SetBranchAddressTyped(const char* bname, void* add, char type, TBranch** ptr) {
  Binding b{bname, add, type, nullptr, kFALSE};
  if (fCurrent < 0 && !fFiles.empty()) LoadFile(0);
  Int_t rc = Bind(b, ptr);
  if (rc >= 0) Remember(fBindings, b);
  return rc;
}

Int_t TChain::SetBranchAddressObject(const char* bname, void* add, const ROOT::IO::ClassCodec* codec, Bool_t isPointer,
                                     TBranch** ptr) {
  Binding b{bname, add, 'E', codec, isPointer};
  if (fCurrent < 0 && !fFiles.empty()) LoadFile(0);
  Int_t rc = Bind(b, ptr);
  if (rc >= 0) Remember(fBindings, b);
  return rc;
}

TBranch* TChain::GetBranch(const char* name) {
  if (fCurrent < 0 && !fFiles.empty()) LoadFile(0);
  return fTree ? fTree->GetBranch(name) : nullptr;
}

TLeaf* TChain::GetLeaf(const char* name) {
  if (fCurrent < 0 && !fFiles.empty()) LoadFile(0);
  return fTree ? fTree->GetLeaf(name) : nullptr;
}
