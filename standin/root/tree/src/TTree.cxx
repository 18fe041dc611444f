#include "TTree.h"

#include "TLeaf.h"

#include <algorithm>
#include <cstring>

#include "TDirectoryFile.h"
#include "TFile.h"
#include "TROOT.h"

ClassImp(TTree)

TTree::TTree() : TAttLine(602, 1, 1), TAttFill(0, 1001), TAttMarker(1, 1, 1) {}

TTree::TTree(const char* name, const char* title, Int_t splitlevel)
    : TNamed(name, title), TAttLine(602, 1, 1), TAttFill(0, 1001), TAttMarker(1, 1, 1), fSplitLevel(splitlevel) {
  SetDirectory(gDirectory);
}

TTree::~TTree() {
  if (fDirectory) {
    TDirectory* dir = fDirectory;
    fDirectory = nullptr;
    dir->Remove(this);
  }
  for (TBranch* b : fBranches) delete b;
  for (TLeaf* l : fOrphanLeaves) delete l;
}

void TTree::SetDirectory(TDirectory* dir) {
  if (dir == fDirectory) return;
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = dir;
  if (dir) dir->Append(this);
}

void TTree::AddBranch(TBranch* branch) {
  fBranches.push_back(branch);
  fBranchList.Add(branch);
  for (TLeaf* l : branch->GetLeaves()) fLeafList.Add(l);
}

TLeaf* TTree::FindLeafAnywhere(const std::string& name) const {
  for (TBranch* b : fBranches) {
    if (TLeaf* l = b->GetLeaf(name.c_str())) return l;
  }
  return nullptr;
}

TBranch* TTree::Branch(const char* name, void* address, const char* leaflist, Int_t bufsize) {
  if (GetBranch(name)) {
    Error("Branch", "branch %s already exists in tree %s", name, GetName());
    return nullptr;
  }
  auto* b = new TBranch(this, name, address, leaflist, bufsize);
  if (b->GetLeaves().empty()) {
    delete b;
    return nullptr;
  }
  AddBranch(b);
  return b;
}

void TTree::CheckLeafListSize(const TBranch* b, size_t objectSize, size_t alignment) const {
  if (!b || b->GetEntrySize() <= 0 || alignment == 0) return;
  // A struct lays its members out at their natural alignment (capped by the struct's own):
  // a leaf whose packed offset is not so aligned lies elsewhere in the struct.
  for (const TLeaf* leaf : b->GetLeaves()) {
    const size_t align = std::min(size_t(leaf->GetLenType()), alignment);
    if (align > 1 && size_t(leaf->GetOffset()) % align != 0) {
      Warning("Branch",
              "branch %s: leaf %s lies at byte %d of the leaf list \"%s\", which is packed without padding, "
              "but the struct given aligns it elsewhere: its values would be taken from the wrong place",
              b->GetName(), leaf->GetName(), leaf->GetOffset(), b->GetTitle());
      return;
    }
  }
  const size_t packed = size_t(b->GetEntrySize());
  const size_t padded = (packed + alignment - 1) / alignment * alignment;
  if (packed <= objectSize && padded == objectSize) return;  // only padding at the end
  Warning("Branch", "branch %s: the leaf list \"%s\" packs %zu bytes, but the struct given is %zu bytes",
          b->GetName(), b->GetTitle(), packed, objectSize);
}

TBranch* TTree::BranchTyped(const char* name, void* address, char type, Int_t bufsize) {
  // "x[4]" keeps its dimension in the leaf title; the branch is called "x".
  std::string full(name);
  std::string branchName = full.substr(0, full.find('['));
  std::string leaflist = full + "/" + type;
  if (GetBranch(branchName.c_str())) {
    Error("Branch", "branch %s already exists in tree %s", branchName.c_str(), GetName());
    return nullptr;
  }
  auto* b = new TBranch(this, branchName.c_str(), address, leaflist.c_str(), bufsize);
  AddBranch(b);
  return b;
}

TBranch* TTree::BranchObject(const char* name, const ROOT::IO::ClassCodec* codec, const char* typeName, void* address,
                             Bool_t addressIsPointer, Int_t bufsize, Int_t splitlevel) {
  if (!codec || !codec->fWrite) {
    Error("Branch", "branch %s: class %s has no dictionary; the branch is not created", name, typeName);
    return nullptr;
  }
  if (GetBranch(name)) {
    Error("Branch", "branch %s already exists in tree %s", name, GetName());
    return nullptr;
  }
  auto* b = new TBranchElement(this, name, *codec, address, addressIsPointer, bufsize);
  AddBranch(b);
  if (splitlevel > 0 && TBranchElement::CanSplit(*codec)) {
    b->Split();
    std::vector<TBranch*> todo(b->GetSubBranches().begin(), b->GetSubBranches().end());
    while (!todo.empty()) {
      TBranch* sub = todo.back();
      todo.pop_back();
      for (TLeaf* l : sub->GetLeaves()) fLeafList.Add(l);
      for (TBranch* s2 : sub->GetSubBranches()) todo.push_back(s2);
    }
  }
  return b;
}

TBranch* TTree::Branch(const char* name, const char* classname, void* addobj, Int_t bufsize, Int_t splitlevel) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(classname ? classname : "");
  return BranchObject(name, codec, classname, addobj, kTRUE, bufsize, splitlevel);
}

Int_t TTree::Fill() {
  Int_t nbytes = 0;
  try {
    for (TBranch* b : fBranches) nbytes += b->Fill();
  } catch (const std::exception& e) {
    // A branch that cannot stream its object: report it; the entry is incomplete.
    Error("Fill", "tree %s: %s", GetName(), e.what());
    return -1;
  }
  ++fEntries;
  fTotBytes += nbytes;
  return nbytes;
}

void TTree::FlushBaskets() {
  for (TBranch* b : fBranches) b->FlushBaskets();
}

Int_t TTree::Write(const char* name, Int_t option, Int_t bufsize) {
  FlushBaskets();
  TDirectory* dir = gDirectory;
  if (!dir) return 0;
  // The classes held by element branches must be listed in the file's StreamerInfo.
  if (TFile* file = dir->GetFile()) {
    for (TBranch* b : fBranches) {
      if (auto* be = dynamic_cast<TBranchElement*>(b); be && be->GetCodec()) file->UseClass(*be->GetCodec());
    }
  }
  return dir->WriteTObject(this, name, option & kOverwrite ? "OverWrite" : "", bufsize);
}

Int_t TTree::Write(const char* name, Int_t option, Int_t bufsize) const {
  return const_cast<TTree*>(this)->Write(name, option, bufsize);
}

Long64_t TTree::AutoSave(Option_t*) {
  FlushBaskets();
  if (!fDirectory) return 0;
  return fDirectory->WriteTObject(this, nullptr, "OverWrite");
}

TBranch* TTree::GetBranch(const char* name) {
  if (!name) return nullptr;
  std::vector<TBranch*> todo(fBranches.rbegin(), fBranches.rend());
  while (!todo.empty()) {
    TBranch* b = todo.back();
    todo.pop_back();
    if (std::strcmp(b->GetName(), name) == 0) return b;
    const auto& subs = b->GetSubBranches();
    todo.insert(todo.end(), subs.rbegin(), subs.rend());
  }
  return nullptr;
}

TLeaf* TTree::GetLeaf(const char* name) {
  if (!name) return nullptr;
  if (TLeaf* l = FindLeafAnywhere(name)) return l;
  // "branch/leaf" or "branch.leaf"
  std::string s(name);
  const size_t sep = s.find_last_of("/.");
  if (sep != std::string::npos) {
    if (TBranch* b = GetBranch(s.substr(0, sep).c_str())) return b->GetLeaf(s.substr(sep + 1).c_str());
  }
  return nullptr;
}

TObject* TTree::AddFriend(const char* treename, const char*) {
  if (treename && *treename) fFriendNames.emplace_back(treename);
  return nullptr;
}

Int_t TTree::SetBranchAddress(const char* bname, void* add, TBranch** ptr) {
  TBranch* b = GetBranch(bname);
  if (!b) {
    Error("SetBranchAddress", "unknown branch -> %s", bname);
    return kMissingBranch;
  }
  b->SetAddress(add);
  if (ptr) *ptr = b;
  return kMatch;
}

namespace {
const char* TypeNameOfCode(char c) {
  switch (c) {
    case 'B': return "Char_t";
    case 'b': return "UChar_t";
    case 'S': return "Short_t";
    case 's': return "UShort_t";
    case 'I': return "Int_t";
    case 'i': return "UInt_t";
    case 'L': return "Long64_t";
    case 'l': return "ULong64_t";
    case 'F': return "Float_t";
    case 'D': return "Double_t";
    case 'O': return "Bool_t";
    case 'C': return "Char_t";
    default: return "unknown";
  }
}
}  // namespace

Int_t TTree::SetBranchAddressTyped(const char* bname, void* add, char type, TBranch** ptr) {
  TBranch* b = GetBranch(bname);
  if (!b) {
    Error("SetBranchAddress", "unknown branch -> %s", bname);
    return kMissingBranch;
  }
  if (auto* be = dynamic_cast<TBranchElement*>(b); be && be->BasicCode()) {
    // A member branch of a split class written elsewhere: plain values.
    const char need = be->BasicCode();
    if (need != type && !(need == 'C' && (type == 'B' || type == 'b'))) {
      Error("SetBranchAddress",
            "The pointer type given \"%s\" (%c) does not correspond to the type needed \"%s\" (%c) by the branch: %s",
            TypeNameOfCode(type), type, TypeNameOfCode(need), need, bname);
      return kMismatch;
    }
    be->SetRawAddress(add);
    if (ptr) *ptr = b;
    return kMatch;
  }
  if (b->GetKind() != TBranch::kLeafList || b->GetLeaves().empty()) {
    Error("SetBranchAddress", "The pointer type given (%s) does not correspond to the class needed (%s) by the branch: %s",
          TypeNameOfCode(type), static_cast<TBranchElement*>(b)->GetClassName(), bname);
    return kMismatch;
  }
  char leafType = b->GetLeaves().front()->GetTypeCode();
  // char buffers read C strings and signed bytes alike.
  const bool same = leafType == type || (leafType == 'C' && (type == 'B' || type == 'b'));
  if (!same) {
    Error("SetBranchAddress",
          "The pointer type given \"%s\" (%c) does not correspond to the type needed \"%s\" (%c) by the branch: %s",
          TypeNameOfCode(type), type, TypeNameOfCode(leafType), leafType, bname);
    return kMismatch;
  }
  b->SetAddress(add);
  if (ptr) *ptr = b;
  return kMatch;
}

Int_t TTree::SetBranchAddressObject(const char* bname, void* add, const ROOT::IO::ClassCodec* codec, Bool_t isPointer,
                                    TBranch** ptr) {
  TBranch* b = GetBranch(bname);
  if (!b) {
    Error("SetBranchAddress", "unknown branch -> %s", bname);
    return kMissingBranch;
  }
  auto* be = dynamic_cast<TBranchElement*>(b);
  if (!be && !codec && !isPointer) {
    // A struct without a dictionary bound to a leaf list (packed leaves): as ROOT, unchecked.
    b->SetAddress(add);
    if (ptr) *ptr = b;
    return kMatch;
  }
  if (!be || !codec || be->GetCodec() != codec) {
    Error("SetBranchAddress", "The pointer type given (%s) does not correspond to the class needed (%s) by the branch: %s",
          codec ? codec->fName.c_str() : "unknown", be ? be->GetClassName() : "leaf list", bname);
    return kMismatch;
  }
  be->SetObjectAddress(add, isPointer);
  if (ptr) *ptr = b;
  return kMatch;
}

Int_t TTree::GetEntry(Long64_t entry, Int_t getall) {
  if (entry < 0 || entry >= fEntries) return 0;
  Int_t nbytes = 0;
  try {
    for (TBranch* b : fBranches) {
      const Int_t fast = b->GetFastEntry(entry);
      nbytes += fast ? fast : b->GetEntry(entry, getall);
    }
  } catch (const std::exception& e) {
    Error("GetEntry", "tree %s, entry %lld: %s", GetName(), entry, e.what());
    return -1;
  }
  fReadEntry = entry;
  return nbytes;
}

void TTree::Print(Option_t*) const {
  std::printf("******************************************************************************\n");
  std::printf("*Tree    :%-10s: %-54s *\n", GetName(), GetTitle());
  std::printf("*Entries : %8lld : Total = %15lld bytes  File  Size = %10lld *\n", fEntries, fTotBytes, fZipBytes);
  for (TBranch* b : fBranches) {
    std::printf("*Br %-5s:%-9s : %-54s *\n", "", b->GetName(), b->GetTitle());
  }
}
