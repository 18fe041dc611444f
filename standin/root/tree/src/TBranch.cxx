#include "TBranch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "RootIO/Codec.h"
#include "RootIO/Compression.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TTree.h"

ClassImp(TBranch)
ClassImp(TBranchElement)

namespace {

// Copies `n` elements of `size` bytes between memory and the big-endian file layout, moving
// raw bits (floating-point values are never converted, so NaN payloads survive).
void WriteElements(TBufferFile& b, const char* p, Int_t size, size_t n) {
  switch (size) {
    case 1: b.WriteRaw(p, n); break;
    case 2: for (size_t i = 0; i < n; ++i) { uint16_t v; std::memcpy(&v, p + 2 * i, 2); b.Write<uint16_t>(v); } break;
    case 4: for (size_t i = 0; i < n; ++i) { uint32_t v; std::memcpy(&v, p + 4 * i, 4); b.Write<uint32_t>(v); } break;
    case 8: for (size_t i = 0; i < n; ++i) { uint64_t v; std::memcpy(&v, p + 8 * i, 8); b.Write<uint64_t>(v); } break;
    default: break;
  }
}

Int_t TStringSize(const char* s) {
  const Int_t n = Int_t(std::strlen(s));
  return (n < 255 ? 1 : 5) + n;
}

}  // namespace

TBranch::TBranch() = default;

TBranch::TBranch(TTree* tree, const char* name, void* address, const char* leaflist, Int_t bufsize)
    : TNamed(name, leaflist), TAttFill(0, 1001), fTree(tree), fAddress(static_cast<char*>(address)) {
  fBasketSize = bufsize > 100 ? bufsize : 100;
  fCompress = tree && tree->GetDirectory() && tree->GetDirectory()->GetFile()
                  ? tree->GetDirectory()->GetFile()->GetCompressionSettings()
                  : 101;
  // Parse "name[dims]/T:name2/T ...".
  std::string list(leaflist ? leaflist : "");
  char type = 'F';
  Int_t offset = 0;
  bool variable = false;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t colon = list.find(':', pos);
    std::string leafSpec = list.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    pos = colon == std::string::npos ? list.size() + 1 : colon + 1;
    if (leafSpec.empty()) continue;
    const size_t slash = leafSpec.rfind('/');
    if (slash != std::string::npos && slash + 1 < leafSpec.size()) type = leafSpec[slash + 1];
    std::string title = leafSpec.substr(0, slash);
    const size_t bracket = title.find('[');
    std::string leafName = title.substr(0, bracket);
    if (TLeaf::SizeOfType(type) == 0) {
      Error("TBranch", "branch %s: unknown leaf type '%c' in \"%s\"", name, type, leaflist);
      continue;
    }
    if (variable) {
      Error("TBranch", "branch %s: a variable-size leaf must be the last one of its leaf list", name);
      break;
    }
    Int_t len = 1;
    TLeaf* counter = nullptr;
    for (size_t b = bracket; b != std::string::npos && b < title.size(); b = title.find('[', b + 1)) {
      const size_t close = title.find(']', b);
      if (close == std::string::npos) break;
      std::string dim = title.substr(b + 1, close - b - 1);
      if (!dim.empty() && std::all_of(dim.begin(), dim.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        len *= std::max(1, std::atoi(dim.c_str()));
      } else {
        for (TLeaf* l : fLeaves) {
          if (dim == l->GetName()) counter = l;
        }
        if (!counter && tree) counter = tree->FindLeafAnywhere(dim);
        if (!counter) {
          Error("TBranch", "branch %s: counter leaf %s of %s is not defined before it", name, dim.c_str(), title.c_str());
        }
      }
    }
    auto* leaf = new TLeaf(this, leafName.c_str(), title.c_str(), type, len);
    leaf->SetOffset(offset);
    if (counter) {
      leaf->SetLeafCount(counter);
      variable = true;
    }
    if (type == 'C') variable = true;
    offset += leaf->GetLenType() * len;
    AddLeaf(leaf);
  }
  if (variable) {
    fEntryOffsetLen = tree ? tree->GetDefaultEntryOffsetLen() : 1000;
    fEntrySize = 0;
  } else {
    fEntrySize = offset;
  }
  InitBasket();
}

TBranch::~TBranch() {
  for (TLeaf* l : fLeaves) delete l;
  for (TBranch* b : fBranches) delete b;
}

void TBranch::SetTree(TTree* tree) {
  fTree = tree;
  for (TBranch* b : fBranches) b->SetTree(tree);
}

void TBranch::AddLeaf(TLeaf* leaf) {
  leaf->SetBranch(this);
  fLeaves.push_back(leaf);
}

TLeaf* TBranch::GetLeaf(const char* name) const {
  for (TLeaf* l : fLeaves) {
    if (std::strcmp(l->GetName(), name) == 0) return l;
  }
  return nullptr;
}

void TBranch::SetAddress(void* address) { fAddress = static_cast<char*>(address); }

void TBranch::InitBasket() {
  // Basket key: 64-bit header form, class "TBasket", branch and tree names, then the basket's
  // own fields (version, buffer size, entry size, entries, end of data, flag): 19 bytes.
  fBasketKeylen = 4 + 2 + 4 + 4 + 2 + 2 + 16 + TStringSize("TBasket") + TStringSize(GetName()) +
                  TStringSize(fTree ? fTree->GetName() : "") + 19;
  if (!fBasket) fBasket = std::make_unique<TBufferFile>(fBasketKeylen);
  fBasket->ResetForWrite(fBasketKeylen);
  fEntryOffsets.clear();
  if (fBasketEntry.empty()) GrowBasketTable();
}

void TBranch::GrowBasketTable() {
  const size_t n = fBasketEntry.empty() ? size_t(kMaxBaskets0) : fBasketEntry.size() * 3 / 2 + 1;
  fBasketBytes.resize(n, 0);
  fBasketEntry.resize(n, 0);
  fBasketSeek.resize(n, 0);
}

void TBranch::PackLeaves(TBufferFile& b) const {
  for (TLeaf* leaf : fLeaves) {
    const char* p = fAddress + leaf->GetOffset();
    size_t n = size_t(leaf->GetLen());
    if (TLeaf* counter = leaf->GetLeafCount()) {
      const TBranch* cb = counter->GetBranch();
      Long64_t count = cb && cb->GetAddress() ? counter->ReadCounter(cb->GetAddress() + counter->GetOffset()) : 0;
      n *= size_t(std::max<Long64_t>(count, 0));
    }
    if (leaf->GetTypeCode() == 'C') {
      b.WriteTString(p);
      continue;
    }
    WriteElements(b, p, leaf->GetLenType(), n);
    if (leaf->GetLen() == 1 && !leaf->GetLeafCount()) leaf->UpdateRange(leaf->ReadCounter(p));
  }
}

Int_t TBranch::Fill() {
  if (!fAddress) return 0;
  if (!fBasket) InitBasket();
  const size_t start = fBasket->Length();
  if (fEntryOffsetLen > 0) fEntryOffsets.push_back(Int_t(start) + fBasketKeylen);
  PackLeaves(*fBasket);
  const Int_t nbytes = Int_t(fBasket->Length() - start);
  ++fEntries;
  ++fEntryNumber;
  fTotBytes += nbytes;
  if (Int_t(fBasket->Length()) >= fBasketSize) WriteBasket();
  return nbytes;
}

void TBranch::FlushBaskets() {
  for (TBranch* b : fBranches) b->FlushBaskets();
  auto* be = dynamic_cast<TBranchElement*>(this);
  if (be && be->IsSplitNode()) return;  // nodes hold no data
  if (fBasket && fEntries > fBasketEntry[size_t(fWriteBasket)]) WriteBasket();
}

void TBranch::WriteBasket() {
  const Long64_t first = fBasketEntry[size_t(fWriteBasket)];
  const Int_t nev = Int_t(fEntries - first);
  if (nev <= 0) return;
  TBufferFile& b = *fBasket;
  const Int_t last = fBasketKeylen + Int_t(b.Length());
  if (fEntryOffsetLen > 0) {
    b.Write<Int_t>(nev + 1);
    for (Int_t off : fEntryOffsets) b.Write<Int_t>(off);
    b.Write<Int_t>(0);
  }
  TBufferFile tail(0);
  tail.Write<Version_t>(3);
  tail.Write<Int_t>(fBasketSize);
  tail.Write<Int_t>(fEntryOffsetLen > 0 ? fEntryOffsetLen : fEntrySize);
  tail.Write<Int_t>(nev);
  tail.Write<Int_t>(last);
  tail.Write<Char_t>(0);

  TDirectory* dir = fTree ? fTree->GetDirectory() : nullptr;
  TFile* file = dir ? dir->GetFile() : nullptr;
  auto* dirFile = dynamic_cast<TDirectoryFile*>(dir);
  Int_t nbytes = 0;
  Long64_t seek = 0;
  if (file && file->IsWritable() && dirFile) {
    TKey key(GetName(), fTree->GetName(), "TBasket", Short_t(fWriteBasket), dirFile);
    key.SetPosition(file->NextRecordPosition(), dirFile->GetSeekDir(), kTRUE);
    nbytes = file->WriteKeyRecord(&key, b.Buffer(), b.Length(), file->GetCompressionLevel(), tail.Buffer(), tail.Length());
    seek = key.GetSeekKey();
  } else {
    // A tree without a file keeps its baskets in memory (header + data, uncompressed).
    std::vector<char> mem(tail.Buffer(), tail.Buffer() + tail.Length());
    mem.insert(mem.end(), b.Buffer(), b.Buffer() + b.Length());
    nbytes = Int_t(mem.size());
    fMemoryBaskets.push_back(std::move(mem));
    seek = -Long64_t(fMemoryBaskets.size());
  }
  fZipBytes += nbytes;
  if (fTree) fTree->fZipBytes += nbytes;
  fBasketBytes[size_t(fWriteBasket)] = nbytes;
  fBasketSeek[size_t(fWriteBasket)] = seek;
  ++fWriteBasket;
  if (size_t(fWriteBasket) + 1 >= fBasketEntry.size()) GrowBasketTable();
  fBasketEntry[size_t(fWriteBasket)] = fEntries;
  fLoadedBasket = -1;
  fFastSize = 0;
  fBasket->ResetForWrite(fBasketKeylen);
  fEntryOffsets.clear();
}

// ---- reading --------------------------------------------------------------------------------

Int_t TBranch::FindBasket(Long64_t entry) const {
  // fBasketEntry[0..fWriteBasket] is ascending; basket i holds [entry[i], entry[i+1]).
  // A branch read from a file may hold one more basket in the tree record (fReadBaskets).
  const Int_t readable = std::max(fWriteBasket, fReadBaskets);
  auto begin = fBasketEntry.begin(), end = fBasketEntry.begin() + readable + 1;
  auto it = std::upper_bound(begin, end, entry);
  Int_t index = Int_t(it - begin) - 1;
  return index >= 0 && index < readable ? index : -1;
}

void TBranch::LoadBasket(Int_t index) {
  if (index == fLoadedBasket) return;
  fLoadedBasket = -1;
  fFastSize = 0;
  const Long64_t seek = fBasketSeek[size_t(index)];
  const Int_t nbytes = fBasketBytes[size_t(index)];
  std::string what = std::string("basket ") + std::to_string(index) + " of branch " + GetName();
  if (seek < 0) {
    const size_t slot = size_t(-seek - 1);
    if (slot >= fMemoryBaskets.size()) throw ROOT::IO::FormatError(what + ": no such in-memory basket");
    const auto& mem = fMemoryBaskets[slot];
    if (mem.size() < 19) throw ROOT::IO::FormatError(what + ": in-memory basket shorter than its header");
    TBufferFile h(mem.data(), mem.size(), 0, what);
    h.Read<Version_t>();
    h.Read<Int_t>();
    fReadNevBufSize = h.Read<Int_t>();
    h.Read<Int_t>();
    fReadLast = h.Read<Int_t>();
    h.Read<Char_t>();
    fReadKeylen = slot < fMemoryKeylens.size() ? fMemoryKeylens[slot] : fBasketKeylen;
    fReadBytes.assign(mem.begin() + 19, mem.end());
  } else {
    TFile* file = fTree && fTree->GetDirectory() ? fTree->GetDirectory()->GetFile() : nullptr;
    if (!file) throw ROOT::IO::FormatError(what + ": the tree has no file");
    if (nbytes <= 0) throw ROOT::IO::FormatError(what + ": bad basket size " + std::to_string(nbytes));
    file->CheckExtent(seek, nbytes, what);
    // Reused between baskets: no allocation or zero-filling per basket.
    std::vector<char>& raw = fRawBasket;
    if (raw.size() < size_t(nbytes)) raw.resize(size_t(nbytes));
    file->ReadAt(seek, raw.data(), size_t(nbytes), what);
    const std::string context = std::string("file ") + file->GetName() + ", " + what;
    TBufferFile h(raw.data(), size_t(nbytes), 0, context);
    TKey key;
    key.ReadHeader(h);
    h.Read<Version_t>();
    h.Read<Int_t>();  // buffer size
    fReadNevBufSize = h.Read<Int_t>();
    if (fReadNevBufSize < 0) {
      // Written with I/O feature bits (ROOT 6.12 and later): one more byte. Of its features only
      // the generated offset map changes the layout (no entry-offset table on file).
      fReadNevBufSize = -fReadNevBufSize;
      const UChar_t features = h.Read<UChar_t>();
      constexpr UChar_t kGenerateOffsetMap = 1;
      if ((features & kGenerateOffsetMap) && fEntryOffsetLen > 0) {
        h.Fail("basket written with ROOT's generated-offset-map I/O feature (entry offsets not on file) is not read");
      }
    }
    h.Read<Int_t>();  // entries
    fReadLast = h.Read<Int_t>();
    h.Read<Char_t>();
    fReadKeylen = key.GetKeylen();
    if (Long64_t(h.Length()) != fReadKeylen || key.GetNbytes() != nbytes || key.GetObjlen() < 0) {
      h.Fail("basket header does not match the branch's basket table");
    }
    const Int_t stored = nbytes - fReadKeylen;
    // Checked before the buffer is sized: the length comes from the file.
    if (Long64_t(key.GetObjlen()) > Long64_t(stored) * 1100 + 64) h.Fail("implausible basket length");
    fReadBytes.resize(static_cast<size_t>(key.GetObjlen()));
    if (key.GetObjlen() > stored) {
      ROOT::IO::DecompressBlocks(raw.data() + fReadKeylen, size_t(stored), fReadBytes.data(), fReadBytes.size(), context);
    } else if (!fReadBytes.empty()) {
      std::memcpy(fReadBytes.data(), raw.data() + fReadKeylen, fReadBytes.size());
    }
  }
  fReadOffsets.clear();
  if (fEntryOffsetLen > 0) {
    const Long64_t at = Long64_t(fReadLast) - fReadKeylen;
    if (at < 0 || at > Long64_t(fReadBytes.size())) throw ROOT::IO::FormatError(what + ": entry offsets lie outside the basket");
    TBufferFile b(fReadBytes.data(), fReadBytes.size(), fReadKeylen, what);
    b.SetBufferOffset(size_t(at));
    Int_t n = b.Read<Int_t>();
    if (n < 0 || size_t(n) > b.Remaining() / 4) b.Fail("bad entry offset count");
    fReadOffsets.resize(size_t(n));
    b.ReadFastArray(fReadOffsets.data(), size_t(n));
    const Long64_t nev = fBasketEntry[size_t(index) + 1] - fBasketEntry[size_t(index)];
    if (Long64_t(fReadOffsets.size()) < nev) {
      b.Fail("entry offset table holds " + std::to_string(fReadOffsets.size()) + " offsets for " + std::to_string(nev) + " entries");
    }
  }
  fLoadedBasket = index;
  // Enable the fast path for one scalar leaf whose basket entries are exactly that leaf.
  fFastSize = 0;
  if (fKind == kLeafList && fFixedBytes >= 0 && fEntryOffsetLen == 0 && fLeaves.size() == 1 && !fLeaves[0]->GetLeafCount() &&
      fLeaves[0]->GetLen() == 1 && fLeaves[0]->GetTypeCode() != 'C' && fLeaves[0]->GetLenType() == fReadNevBufSize &&
      (fReadNevBufSize == 1 || fReadNevBufSize == 2 || fReadNevBufSize == 4 || fReadNevBufSize == 8)) {
    const Long64_t first = fBasketEntry[size_t(index)];
    const Long64_t end = fBasketEntry[size_t(index) + 1];
    const Long64_t dataEnd = Long64_t(fReadLast) - fReadKeylen;
    if (dataEnd >= 0 && dataEnd <= Long64_t(fReadBytes.size()) && end >= first && end - first <= dataEnd / fReadNevBufSize) {
      fFastSize = fReadNevBufSize;
      fFastFirst = first;
      fFastEnd = end;
      fFastOffset = fLeaves[0]->GetOffset();
      fFastBool = fLeaves[0]->GetTypeCode() == 'O';
    }
  }
}

Int_t TBranch::GetEntry(Long64_t entry, Int_t) {
  if (const Int_t n = GetFastEntry(entry)) return n;
  if (entry < 0 || entry >= fEntries) return 0;
  if (!fAddress && fKind == kLeafList) return 0;
  try {
    if (fKind == kLeafList && fFixedBytes < 0) CheckLeaves();
    const char* data;
    size_t size;
    if (!LocateEntry(entry, data, size)) return 0;
    UnpackLeaves(data, size);
    return Int_t(size);
  } catch (const std::exception& e) {
    RethrowForEntry(e, entry);
  }
}

namespace {
// A read error already carrying its file, tree and entry (inner branches of split objects
// report through their top branch: the context is added once).
class EntryError : public ROOT::IO::FormatError {
 public:
  using FormatError::FormatError;
};
}  // namespace

void TBranch::RethrowForEntry(const std::exception& e, Long64_t entry) const {
  if (dynamic_cast<const EntryError*>(&e)) throw;
  TFile* file = fTree && fTree->GetDirectory() ? fTree->GetDirectory()->GetFile() : nullptr;
  std::string where = file ? std::string("file ") + file->GetName() + ", " : std::string();
  where += std::string("tree ") + (fTree ? fTree->GetName() : "?") + ", branch " + GetName() + ", entry " + std::to_string(entry) + ": ";
  throw EntryError(where + e.what());
}

Bool_t TBranch::LocateEntry(Long64_t entry, const char*& data, size_t& size) {
  // Sequential reads stay in the loaded basket: no search.
  Int_t index = fLoadedBasket;
  if (index < 0 || entry < fBasketEntry[size_t(index)] || entry >= fBasketEntry[size_t(index) + 1]) {
    index = FindBasket(entry);
    if (index < 0) {
      if (fBasket) return kFALSE;  // still in the basket being filled: not readable yet
      throw ROOT::IO::FormatError(std::string("branch ") + GetName() + ": no basket on file holds entry " + std::to_string(entry));
    }
    LoadBasket(index);
  }
  const Long64_t local = entry - fBasketEntry[size_t(index)];
  const Long64_t dataEnd = Long64_t(fReadLast) - fReadKeylen;
  Long64_t begin, end;
  if (fEntryOffsetLen > 0) {
    const Long64_t nev = fBasketEntry[size_t(index) + 1] - fBasketEntry[size_t(index)];
    if (local + 1 > Long64_t(fReadOffsets.size())) {
      throw ROOT::IO::FormatError(std::string("branch ") + GetName() + ": entry offset table too short");
    }
    begin = Long64_t(fReadOffsets[size_t(local)]) - fReadKeylen;
    end = local + 1 < nev ? Long64_t(fReadOffsets[size_t(local + 1)]) - fReadKeylen : dataEnd;
  } else {
    if (fReadNevBufSize < 0 || (fReadNevBufSize > 0 && local >= dataEnd / fReadNevBufSize + 1)) {
      throw ROOT::IO::FormatError(std::string("branch ") + GetName() + ": entry lies outside its basket");
    }
    begin = local * fReadNevBufSize;
    end = begin + fReadNevBufSize;
  }
  if (begin < 0 || begin > end || end > dataEnd || dataEnd > Long64_t(fReadBytes.size())) {
    throw ROOT::IO::FormatError(std::string("branch ") + GetName() + ": entry lies outside its basket");
  }
  data = fReadBytes.data() + begin;
  size = size_t(end - begin);
  return kTRUE;
}

namespace {
[[noreturn]] void EntryTooShort(const char* branch) {
  throw ROOT::IO::FormatError(std::string("branch ") + branch + ": entry shorter than its leaves");
}
}  // namespace

namespace {
bool IsIntegerCode(char c) { return c == 'B' || c == 'b' || c == 'S' || c == 's' || c == 'I' || c == 'i' || c == 'L' || c == 'l'; }

// The fixed element count a leaf title gives ("x[3][4]" 12, "a[n]" 1, "x" 1); -1 beyond 2^31.
Long64_t TitleLength(const std::string& title) {
  Long64_t len = 1;
  for (size_t b = title.find('['); b != std::string::npos; b = title.find('[', b + 1)) {
    const size_t close = title.find(']', b);
    if (close == std::string::npos) break;
    const std::string dim = title.substr(b + 1, close - b - 1);
    if (dim.empty() || !std::all_of(dim.begin(), dim.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) continue;
    if (dim.size() > 10) return -1;
    len *= std::max<Long64_t>(1, std::atoll(dim.c_str()));
    if (len > INT32_MAX) return -1;
  }
  return len;
}
}  // namespace

void TBranch::CheckLeaves() {
  // Sizes and offsets come from the file: each is checked against the leaf description (64-bit
  // arithmetic) before any value is copied to the caller's buffer.
  std::vector<Long64_t> at;
  std::vector<Int_t> counterIndex;
  Long64_t packed = 0, memory = 0, fixed = 0;
  Int_t counted = 0;
  for (size_t i = 0; i < fLeaves.size(); ++i) {
    const TLeaf* leaf = fLeaves[i];
    const std::string what = std::string("leaf ") + leaf->GetName();
    const char code = leaf->GetTypeCode();
    const Int_t size = TLeaf::SizeOfType(code);
    if (size == 0 || leaf->GetLenType() != size) {
      throw ROOT::IO::FormatError(what + ": element size " + std::to_string(leaf->GetLenType()) + " does not match its type '" + std::string(1, code) + "'");
    }
    const Long64_t len = leaf->GetLen();
    if (code != 'C' && len != TitleLength(leaf->GetTitle())) {
      throw ROOT::IO::FormatError(what + ": length " + std::to_string(len) + " does not match its title \"" + leaf->GetTitle() + "\"");
    }
    if (len < 1) throw ROOT::IO::FormatError(what + ": length " + std::to_string(len) + " out of range");
    if (leaf->GetOffset() != packed) {
      throw ROOT::IO::FormatError(what + ": offset " + std::to_string(leaf->GetOffset()) + " does not match its place in the leaf list (" + std::to_string(packed) + ")");
    }
    const Long64_t bytes = len * size;
    Long64_t room = bytes;
    Int_t counter = -1;
    if (const TLeaf* c = leaf->GetLeafCount()) {
      ++counted;
      if (!IsIntegerCode(c->GetTypeCode())) throw ROOT::IO::FormatError(what + ": its counter " + c->GetName() + " is not an integer leaf");
      for (size_t k = 0; k < i; ++k) {
        if (fLeaves[k] == c) counter = Int_t(k);
      }
      // A counted leaf inside the list gets room for its largest count in memory, so the
      // leaves after it do not overlap it.
      if (i + 1 < fLeaves.size()) room = bytes * std::max<Long64_t>(1, c->GetMaximum());
    } else if (code != 'C') {
      fixed += bytes;
    }
    at.push_back(memory);
    counterIndex.push_back(counter);
    packed += bytes;
    memory += room;
    if (memory > INT32_MAX || packed > INT32_MAX) throw ROOT::IO::FormatError(what + ": the leaf list exceeds 2 GB");
  }
  const bool lastOnly = counted == 0 || (counted == 1 && fLeaves.back()->GetLeafCount());
  fLeafAt = std::move(at);
  fCounterIndex = std::move(counterIndex);
  fCountBySize = lastOnly;
  fFixedBytes = fixed;
}

void TBranch::UnpackLeaves(const char* data, size_t entryBytes) {
  // Hot path of every tree read: unpack straight from the basket bytes, bounds checked.
  if (fFixedBytes < 0) CheckLeaves();
  const size_t fixed = size_t(fFixedBytes);
  if (fLeaves.size() == 1 && entryBytes == fixed && !fLeaves[0]->GetLeafCount()) {
    // One fixed leaf (typed scalars and arrays): the common case.
    TLeaf* leaf = fLeaves[0];
    char* p = fAddress + fLeafAt[0];
    const size_t n = size_t(leaf->GetLen());
    switch (leaf->GetLenType()) {
      case 1:
        if (leaf->GetTypeCode() == 'O') {
          for (size_t i = 0; i < n; ++i) p[i] = data[i] != 0;
        } else {
          std::memcpy(p, data, n);
        }
        return;
      case 2: for (size_t i = 0; i < n; ++i) { uint16_t v; std::memcpy(&v, data + 2 * i, 2); v = __builtin_bswap16(v); std::memcpy(p + 2 * i, &v, 2); } return;
      case 4: for (size_t i = 0; i < n; ++i) { uint32_t v; std::memcpy(&v, data + 4 * i, 4); v = __builtin_bswap32(v); std::memcpy(p + 4 * i, &v, 4); } return;
      case 8: for (size_t i = 0; i < n; ++i) { uint64_t v; std::memcpy(&v, data + 8 * i, 8); v = __builtin_bswap64(v); std::memcpy(p + 8 * i, &v, 8); } return;
      default: break;
    }
  }
  size_t pos = 0;
  for (size_t li = 0; li < fLeaves.size(); ++li) {
    TLeaf* leaf = fLeaves[li];
    char* p = fAddress + fLeafAt[li];
    if (leaf->GetTypeCode() == 'C') {
      if (pos >= entryBytes) EntryTooShort(GetName());
      size_t n = static_cast<unsigned char>(data[pos++]);
      if (n == 255) {
        if (pos + 4 > entryBytes) EntryTooShort(GetName());
        uint32_t big;
        std::memcpy(&big, data + pos, 4);
        n = __builtin_bswap32(big);
        pos += 4;
      }
      if (n > entryBytes - pos) EntryTooShort(GetName());
      std::memcpy(p, data + pos, n);
      p[n] = 0;
      pos += n;
      continue;
    }
    size_t n = size_t(leaf->GetLen());
    if (TLeaf* counter = leaf->GetLeafCount()) {
      const size_t per = size_t(leaf->GetLenType()) * size_t(leaf->GetLen());
      size_t count = 0;
      if (fCountBySize) {
        // One counted leaf at the end: its count is what the entry holds beyond the fixed leaves
        // (its counter may live in another branch).
        count = entryBytes > fixed && per ? (entryBytes - fixed) / per : 0;
      } else {
        // Several counted leaves, or one inside the list: each takes its count from its counter.
        Long64_t value = 0;
        if (fCounterIndex[li] >= 0) {
          value = counter->ReadCounter(fAddress + fLeafAt[size_t(fCounterIndex[li])]);
        } else if (const TBranch* cb = counter->GetBranch(); cb && cb->GetAddress()) {
          value = counter->ReadCounter(cb->GetAddress() + counter->GetOffset());
        } else {
          throw ROOT::IO::FormatError("branch " + std::string(GetName()) + ": counter " + counter->GetName() + " of " +
                                      leaf->GetName() + " has no address to read it from");
        }
        if (value < 0 || (li + 1 < fLeaves.size() && value > std::max<Long64_t>(1, counter->GetMaximum()))) {
          throw ROOT::IO::FormatError("branch " + std::string(GetName()) + ": counter " + counter->GetName() + " gives " +
                                      std::to_string(value) + " elements of " + leaf->GetName() + ", outside 0.." +
                                      std::to_string(counter->GetMaximum()));
        }
        count = size_t(value);
      }
      // Readers size their buffers by the counter's recorded maximum: an entry beyond it is a
      // corrupt file, not something to copy past the end of the caller's buffer.
      if (counter->GetMaximum() > 0 && Long64_t(count) > counter->GetMaximum()) {
        throw ROOT::IO::FormatError("branch " + std::string(GetName()) + ": entry of " + leaf->GetName() + " holds " +
                                    std::to_string(count) + " elements, more than the maximum " +
                                    std::to_string(counter->GetMaximum()) + " of counter " + counter->GetName());
      }
      n = count * size_t(leaf->GetLen());
    }
    const size_t size = size_t(leaf->GetLenType());
    if (n * size > entryBytes - pos) EntryTooShort(GetName());
    const char* src = data + pos;
    if (leaf->GetTypeCode() == 'O') {
      for (size_t i = 0; i < n; ++i) p[i] = src[i] != 0;  // only 0 or 1 in a bool
      pos += n;
      continue;
    }
    switch (size) {
      case 1: std::memcpy(p, src, n); break;
      case 2: for (size_t i = 0; i < n; ++i) { uint16_t v; std::memcpy(&v, src + 2 * i, 2); v = __builtin_bswap16(v); std::memcpy(p + 2 * i, &v, 2); } break;
      case 4: for (size_t i = 0; i < n; ++i) { uint32_t v; std::memcpy(&v, src + 4 * i, 4); v = __builtin_bswap32(v); std::memcpy(p + 4 * i, &v, 4); } break;
      case 8: for (size_t i = 0; i < n; ++i) { uint64_t v; std::memcpy(&v, src + 8 * i, 8); v = __builtin_bswap64(v); std::memcpy(p + 8 * i, &v, 8); } break;
      default: break;
    }
    pos += n * size;
  }
}

// ---- element branches -------------------------------------------------------------------------

TBranchElement::TBranchElement(TTree* tree, const char* name, const ROOT::IO::ClassCodec& codec, void* address,
                               Bool_t addressIsPointer, Int_t bufsize)
    : fCodec(&codec), fAddressIsPointer(addressIsPointer) {
  fKind = kElement;
  SetName(name);
  SetTitle(name);
  SetFillColor(0);
  SetFillStyle(1001);
  fTree = tree;
  fAddress = static_cast<char*>(address);
  fBasketSize = bufsize > 100 ? bufsize : 100;
  fCompress = tree && tree->GetDirectory() && tree->GetDirectory()->GetFile()
                  ? tree->GetDirectory()->GetFile()->GetCompressionSettings()
                  : 101;
  fEntryOffsetLen = tree ? tree->GetDefaultEntryOffsetLen() : 1000;
  fSplitLevel = 0;
  fClassName = codec.fName;
  fCheckSum = codec.fCheckSum;
  fClassVersion = codec.fVersion;
  auto* leaf = new TLeaf(this, name, name, 'I', 1);
  leaf->fID = -1;
  leaf->fType = -1;
  leaf->MakeElement();
  AddLeaf(leaf);
  InitBasket();
}

TBranchElement::~TBranchElement() {
  if (fOwnedObject && fCodec) fCodec->fDelete(fOwnedObject);
}

void* TBranchElement::Object() const {
  if (!fAddress) return nullptr;
  return fAddressIsPointer ? *reinterpret_cast<void**>(fAddress) : fAddress;
}

void TBranchElement::SetObjectAddress(void* address, Bool_t addressIsPointer) {
  fAddress = static_cast<char*>(address);
  fAddressIsPointer = addressIsPointer;
  if (address && addressIsPointer && !*static_cast<void**>(address) && fCodec && fCodec->fNew) {
    if (!fOwnedObject) fOwnedObject = fCodec->fNew();
    *static_cast<void**>(address) = fOwnedObject;
  }
  // A split object read from a file: connect each member branch to its member.
  if (fID == -2 && fCodec && !fBranches.empty()) LinkSplit();
}

namespace {

using ROOT::IO::ClassCodec;
using ROOT::IO::MemberCodec;

// The object reached from `obj` through the first `n` members of `path` (bases included).
void* Follow(void* obj, const std::vector<const MemberCodec*>& path, size_t n) {
  for (size_t i = 0; i < n && obj; ++i) obj = path[i]->fAddress(obj);
  return obj;
}

// The value of an integer member (counters of counted arrays).
Long64_t IntegerValue(const MemberCodec& m, const void* p) {
  switch (m.fType) {
    case 1: return *static_cast<const Char_t*>(p);
    case 11: case 18: return *static_cast<const UChar_t*>(p);
    case 2: return *static_cast<const Short_t*>(p);
    case 12: return *static_cast<const UShort_t*>(p);
    case 3: case 6: return *static_cast<const Int_t*>(p);
    case 13: return *static_cast<const UInt_t*>(p);
    case 4: case 16: return *static_cast<const Long64_t*>(p);
    case 14: case 17: return Long64_t(*static_cast<const ULong64_t*>(p));
    default: return 0;
  }
}

bool IsIntegerType(Int_t type) {
  return (type >= 1 && type <= 4) || type == 6 || (type >= 11 && type <= 14) || type == 16 || type == 17 || type == 18;
}

// The counter of counted member `m` of class `c`: an integer member declared before it.
const MemberCodec* CounterOf(const ClassCodec& c, const MemberCodec& m) {
  for (const MemberCodec& other : c.fMembers) {
    if (&other == &m) return nullptr;
    if (!other.fIsBase && other.fName == m.fCountName) return IsIntegerType(other.fType) ? &other : nullptr;
  }
  return nullptr;
}

bool IsObject(const MemberCodec& m) { return m.fType == 61 || m.fType == 62; }

std::string ArraySuffix(const MemberCodec& m) {
  return m.fArrayLength > 0 ? "[" + std::to_string(m.fArrayLength) + "]" : std::string();
}

TBranchElement* FindChild(const std::vector<TBranch*>& branches, const std::string& name) {
  for (TBranch* b : branches) {
    if (name == b->GetName()) return static_cast<TBranchElement*>(b);
  }
  return nullptr;
}

}  // namespace

Int_t TBranchElement::Fill() {
  if (IsSplitNode()) {
    if (fID == -2 && !Object()) {
      if (!fOwnedObject && fCodec && fCodec->fNew) fOwnedObject = fCodec->fNew();
      Error("Fill", "branch %s: the object pointer is null; a default %s is written", GetName(), GetClassName());
      if (fAddressIsPointer && fAddress) *reinterpret_cast<void**>(fAddress) = fOwnedObject;
    }
    Int_t n = 0;
    for (TBranch* sub : fBranches) n += sub->Fill();
    ++fEntries;
    ++fEntryNumber;
    return n;
  }
  if (fType == kSTLNode || fType == kSTLMemberNode) return FillCollection();
  if (fTop) {
    const void* member = MemberAddress();
    if (!member) return 0;
    if (!fBasket) InitBasket();
    const size_t start = fBasket->Length();
    if (fEntryOffsetLen > 0) fEntryOffsets.push_back(Int_t(start) + fBasketKeylen);
    if (fCounter) {
      fPath.back()->fWriteCounted(*fBasket, member, CountOf(Follow(fTop->Object(), fPath, fPath.size() - 1)), kTRUE);
    } else {
      fPath.back()->fWrite(*fBasket, member);
    }
    const Int_t nbytes = Int_t(fBasket->Length() - start);
    ++fEntries;
    ++fEntryNumber;
    fTotBytes += nbytes;
    if (Int_t(fBasket->Length()) >= fBasketSize) WriteBasket();
    return nbytes;
  }
  if (!fCodec || !fCodec->fWrite) return 0;
  void* obj = Object();
  if (!obj) {
    if (!fOwnedObject) fOwnedObject = fCodec->fNew ? fCodec->fNew() : nullptr;
    Error("Fill", "branch %s: the object pointer is null; a default %s is written", GetName(), GetClassName());
    obj = fOwnedObject;
    if (!obj) return 0;
  }
  if (!fBasket) InitBasket();
  const size_t start = fBasket->Length();
  fEntryOffsets.push_back(Int_t(start) + fBasketKeylen);
  fBasket->ClearObjectMaps();
  if (fCodec->fWriteBody) {
    fCodec->fWriteBody(*fBasket, obj);
  } else {
    fCodec->fWrite(*fBasket, obj);
  }
  const Int_t nbytes = Int_t(fBasket->Length() - start);
  ++fEntries;
  ++fEntryNumber;
  fTotBytes += nbytes;
  if (Int_t(fBasket->Length()) >= fBasketSize) WriteBasket();
  return nbytes;
}

char TBranchElement::BasicCode() const {
  if (fID < 0 || fType != 0) return 0;
  Int_t t = fStreamerType;
  if (t > 40 && t < 60) t -= 40;  // counted arrays
  if (t > 20 && t < 40) t -= 20;  // fixed arrays
  switch (t) {
    case 1: return 'B';
    case 2: return 'S';
    case 3: case 6: return 'I';
    case 4: case 16: return 'L';
    case 5: return 'F';
    case 8: return 'D';
    case 11: return 'b';
    case 12: return 's';
    case 13: return 'i';
    case 14: case 17: return 'l';
    case 18: return 'O';
    default: return fStreamerType == 65 ? 'C' : 0;
  }
}

Int_t TBranchElement::GetEntry(Long64_t entry, Int_t getall) {
  if (entry < 0 || entry >= fEntries) return 0;
  try {
    return ReadElementEntry(entry, getall);
  } catch (const std::exception& e) {
    RethrowForEntry(e, entry);
  }
}

Int_t TBranchElement::ReadElementEntry(Long64_t entry, Int_t getall) {
  if (fRaw) {
    if (!fAddress) return 0;
    const char* data;
    size_t size;
    if (!LocateEntry(entry, data, size)) return 0;
    const char code = BasicCode();
    size_t skip = 0;
    if (code == 'C') {
      TBufferFile b(data, size, 0, std::string("branch ") + GetName());
      std::string str = b.ReadTString();
      std::memcpy(fAddress, str.c_str(), str.size() + 1);
      return Int_t(size);
    }
    if (fStreamerType > 40 && fStreamerType < 60) skip = size ? 1 : 0;  // presence byte of counted arrays
    const Int_t elem = TLeaf::SizeOfType(code);
    const size_t n = elem ? (size - skip) / size_t(elem) : 0;
    const char* src = data + skip;
    for (size_t i = 0; i < n; ++i) {
      char* dst = fAddress + i * size_t(elem);
      switch (elem) {
        case 1: *dst = code == 'O' ? char(src[i] != 0) : src[i]; break;
        case 2: { uint16_t v; std::memcpy(&v, src + 2 * i, 2); v = __builtin_bswap16(v); std::memcpy(dst, &v, 2); break; }
        case 4: { uint32_t v; std::memcpy(&v, src + 4 * i, 4); v = __builtin_bswap32(v); std::memcpy(dst, &v, 4); break; }
        default: { uint64_t v; std::memcpy(&v, src + 8 * i, 8); v = __builtin_bswap64(v); std::memcpy(dst, &v, 8); break; }
      }
    }
    return Int_t(size);
  }
  if (IsSplitNode()) {
    Int_t n = 0;
    for (TBranch* sub : fBranches) n += sub->GetEntry(entry, getall);
    return n;
  }
  if (fType == kSTLNode || fType == kSTLMemberNode) return fCount || fType == kSTLNode ? GetCollectionEntry(entry) : 0;
  void* target = fTop ? MemberAddress() : Object();
  if (!target || (!fTop && (!fCodec || !fCodec->fRead))) return 0;
  const char* data;
  size_t size;
  if (!LocateEntry(entry, data, size)) return 0;
  const size_t begin = size_t(data - fReadBytes.data());
  TBufferFile b(fReadBytes.data(), begin + size, fReadKeylen, std::string("branch ") + GetName() + " (" + GetClassName() + ")");
  b.SetBufferOffset(begin);
  if (TFile* file = fTree && fTree->GetDirectory() ? fTree->GetDirectory()->GetFile() : nullptr) {
    b.SetFileInfos(&file->GetStreamerInfoList());
  }
  if (fTop) {
    if (fCounter) {
      fPath.back()->fReadCounted(b, target, CountOf(Follow(fTop->Object(), fPath, fPath.size() - 1)), kTRUE);
    } else {
      fPath.back()->fRead(b, target);
    }
  } else if (fCodec->fReadBody) {
    if (fClassVersion == fCodec->fVersion) {
      fCodec->fReadBody(b, target);
    } else if (fCodec->fReadBodyAs) {
      fCodec->fReadBodyAs(b, target, fClassVersion);  // an older (or newer) version, by member name
    } else {
      b.Fail("branch of class " + std::string(GetClassName()) + " version " + std::to_string(fClassVersion) +
             " cannot be read (the dictionary has version " + std::to_string(fCodec->fVersion) + ")");
    }
  } else {
    fCodec->fRead(b, target);
  }
  return Int_t(size);
}

Long64_t TBranchElement::CountOf(void* holder) const {
  if (!holder || !fCounter) return 0;
  return std::max<Long64_t>(IntegerValue(*fCounter, fCounter->fAddress(holder)), 0);
}

Int_t TBranchElement::FillCollection() {
  TBranchElement* node = fType == kSTLNode ? this : fCount;
  void* vec = node->MemberAddress();
  const MemberCodec* m = node->fPath.back();
  const Long64_t n = vec ? m->fSize(vec) : 0;
  if (!fBasket) InitBasket();
  const size_t start = fBasket->Length();
  if (fEntryOffsetLen > 0) fEntryOffsets.push_back(Int_t(start) + fBasketKeylen);
  if (fType == kSTLNode) {
    fBasket->Write<Int_t>(Int_t(n));
    if (n > fMaximum) fMaximum = Int_t(n);
    if (!fLeaves.empty()) fLeaves[0]->UpdateRange(n);
  } else {
    // The element's member (through its bases and member objects) and the object holding it.
    const MemberCodec* member = fElementPath.back();
    auto holder = [&](Long64_t i) { return Follow(m->fElement(vec, i), fElementPath, fElementPath.size() - 1); };
    if (member->fWriteItems || member->fType == 501) {
      // Strings, nested containers and counted objects: one header frames the values of all
      // elements (counted objects always have it, even for no elements).
      if (n > 0 || member->fType == 501) {
        const UInt_t c = fBasket->WriteVersion(9);
        for (Long64_t i = 0; i < n; ++i) {
          void* h = holder(i);
          if (member->fWriteItems) {
            member->fWriteItems(*fBasket, member->fAddress(h));
          } else {
            member->fWriteCounted(*fBasket, member->fAddress(h), CountOf(h), kFALSE);
          }
        }
        fBasket->SetByteCount(c);
      }
    } else if (fCounter) {
      for (Long64_t i = 0; i < n; ++i) {
        void* h = holder(i);
        member->fWriteCounted(*fBasket, member->fAddress(h), CountOf(h), kTRUE);
      }
    } else {
      for (Long64_t i = 0; i < n; ++i) member->fWrite(*fBasket, member->fAddress(holder(i)));
    }
  }
  const Int_t nbytes = Int_t(fBasket->Length() - start);
  ++fEntries;
  ++fEntryNumber;
  fTotBytes += nbytes;
  if (Int_t(fBasket->Length()) >= fBasketSize) WriteBasket();
  if (fType == kSTLNode) {
    for (TBranch* sub : fBranches) sub->Fill();
  }
  return nbytes;
}

Int_t TBranchElement::GetCollectionEntry(Long64_t entry) {
  TBranchElement* node = fType == kSTLNode ? this : fCount;
  void* vec = node ? node->MemberAddress() : nullptr;
  if (!vec) return 0;
  const MemberCodec* m = node->fPath.back();
  const char* data;
  size_t size;
  if (!LocateEntry(entry, data, size)) return 0;
  TBufferFile b(data, size, 0, std::string("branch ") + GetName());
  if (fType == kSTLNode) {
    const Int_t n = b.Read<Int_t>();
    if (n < 0 || (fMaximum > 0 && n > fMaximum)) b.Fail("collection size " + std::to_string(n) + " out of range");
    m->fResize(vec, n);
    Int_t total = Int_t(size);
    for (TBranch* sub : fBranches) total += sub->GetEntry(entry);
    return total;
  }
  if (fElementPath.empty()) return 0;  // a member the class in memory does not take from this branch
  const Long64_t n = m->fSize(vec);
  const MemberCodec* member = fElementPath.back();
  auto holder = [&](Long64_t i) { return Follow(m->fElement(vec, i), fElementPath, fElementPath.size() - 1); };
  if (member->fFixedSize && size_t(n) * size_t(member->fFixedSize) != size) {
    b.Fail("entry does not hold one value per element");
  }
  if (member->fReadItems || member->fType == 501) {
    if (n > 0 || member->fType == 501) {
      UInt_t s, c;
      b.ReadVersion(&s, &c);
      for (Long64_t i = 0; i < n; ++i) {
        void* h = holder(i);
        if (member->fReadItems) {
          member->fReadItems(b, member->fAddress(h));
        } else {
          member->fReadCounted(b, member->fAddress(h), CountOf(h), kFALSE);
        }
      }
      b.CheckByteCount(s, c, GetName());
    }
  } else if (fCounter) {
    for (Long64_t i = 0; i < n; ++i) {
      void* h = holder(i);
      member->fReadCounted(b, member->fAddress(h), CountOf(h), kTRUE);
    }
  } else {
    for (Long64_t i = 0; i < n; ++i) member->fRead(b, member->fAddress(holder(i)));
  }
  return Int_t(size);
}

void* TBranchElement::MemberAddress() const {
  return fTop ? Follow(fTop->Object(), fPath, fPath.size()) : nullptr;
}

// ---- split layout -------------------------------------------------------------------------------

Bool_t TBranchElement::CanSplit(const ClassCodec& codec, Bool_t inCollection) {
  if (codec.fMembers.empty()) return kFALSE;
  for (const MemberCodec& m : codec.fMembers) {
    if (m.fIsBase) {
      const ClassCodec* base = ROOT::IO::FindCodec(m.fClassName);
      if (!base || !m.fAddress || !CanSplit(*base, inCollection)) return kFALSE;
    } else if (m.fWriteCounted) {
      if (!m.fReadCounted || !CounterOf(codec, m)) return kFALSE;  // the counter must come first
    } else if (IsObject(m)) {
      const ClassCodec* mc = ROOT::IO::FindCodec(m.fClassName);
      if (!mc || (!CanSplit(*mc, inCollection) && !mc->fWrite)) return kFALSE;
    } else if (m.fType == 300) {
      if (inCollection && !m.fWriteItems) return kFALSE;
    } else if (!((m.fType > 0 && m.fType < 40 && m.fFixedSize > 0) || m.fType == 65)) {
      return kFALSE;
    }
  }
  return kTRUE;
}

const ClassCodec* TBranchElement::SplittableElements(const MemberCodec& m) {
  if (m.fElementClass.empty() || !m.fSize) return nullptr;
  const ClassCodec* ec = ROOT::IO::FindCodec(m.fElementClass);
  return ec && CanSplit(*ec, kTRUE) ? ec : nullptr;
}

TBranchElement* TBranchElement::NewMember(const ClassCodec& holder, const std::string& name, Int_t id, Int_t type,
                                          Int_t streamerType) {
  auto* b = new TBranchElement;
  b->SetName(name.c_str());
  b->SetTitle(name.c_str());
  b->SetFillColor(0);
  b->SetFillStyle(1001);
  b->fTree = fTree;
  b->fCompress = fCompress;
  b->fBasketSize = fBasketSize;
  b->fTop = fTop ? fTop : this;
  b->fClassName = holder.fName;
  b->fParentName = holder.fName;
  b->fCheckSum = holder.fCheckSum;
  b->fClassVersion = holder.fVersion;
  b->fID = id;
  b->fType = type;
  b->fStreamerType = streamerType;
  return b;
}

void TBranchElement::Split() {
  if (!fCodec || !CanSplit(*fCodec)) return;
  fID = -2;
  fType = 0;
  fSplitLevel = 99;
  SplitMembers(*fCodec, std::string(GetName()) + ".", {});
}

void TBranchElement::SplitMembers(const ClassCodec& codec, const std::string& prefix, const MemberPath& path) {
  for (const MemberCodec& m : codec.fMembers) {
    MemberPath here = path;
    here.push_back(&m);
    if (m.fIsBase) {
      // A node for the base class. As ROOT names them, the members of a base of the top
      // object carry the base's name ("rec.Base.x"); deeper down they keep the prefix of the
      // class's own members ("rec.sub.x").
      const std::string node = prefix + m.fName;
      TBranchElement* b = NewMember(codec, node, m.fElementIndex, kBaseNode, 0);
      b->fPath = here;
      b->fSplitLevel = 98;
      b->fEntryOffsetLen = 1000;
      b->SplitMembers(*ROOT::IO::FindCodec(m.fClassName), this == b->fTop ? node + "." : prefix, here);
      b->InitBasket();
      fBranches.push_back(b);
      continue;
    }
    if (const ClassCodec* ec = SplittableElements(m)) {
      SplitCollection(codec, m, *ec, prefix, path);
      continue;
    }
    const ClassCodec* mc = IsObject(m) ? ROOT::IO::FindCodec(m.fClassName) : nullptr;
    const bool node = mc && CanSplit(*mc);
    const std::string name = prefix + m.fName;
    TBranchElement* b = NewMember(codec, name + ArraySuffix(m), m.fElementIndex, node ? kObjectNode : 0, m.fType);
    b->fPath = here;
    if (node) {
      b->fSplitLevel = 98;
      b->fEntryOffsetLen = 1000;
      b->SplitMembers(*mc, name + ".", here);
    } else {
      b->fEntryOffsetLen = m.fFixedSize ? 0 : 1000;
      b->fEntrySize = m.fFixedSize;
      std::string title = name + ArraySuffix(m);
      if (m.fWriteCounted) {
        // A counted array: its counter (declared before it) counts it, as the title says.
        b->fCounter = CounterOf(codec, m);
        b->fCount = FindChild(fBranches, prefix + m.fCountName);
        title = name + "[" + m.fCountName + "]";
        b->SetTitle(title.c_str());
      }
      auto* leaf = new TLeaf(b, name.c_str(), title.c_str(), 'I', m.fArrayLength > 0 ? m.fArrayLength : 1);
      leaf->MakeElement();
      leaf->fID = m.fElementIndex;
      leaf->fType = m.fType;
      if (b->fCount && !b->fCount->fLeaves.empty()) leaf->SetLeafCount(b->fCount->fLeaves[0]);
      b->AddLeaf(leaf);
    }
    b->InitBasket();
    fBranches.push_back(b);
  }
}

void TBranchElement::SplitCollection(const ClassCodec& owner, const MemberCodec& m, const ClassCodec& elements,
                                     const std::string& prefix, const MemberPath& path) {
  const std::string name = prefix + m.fName;
  TBranchElement* node = NewMember(owner, name, m.fElementIndex, kSTLNode, m.fType);
  node->fClonesName = elements.fName;
  node->fSplitLevel = 98;
  node->fPath = path;
  node->fPath.push_back(&m);
  node->fEntrySize = 4;
  auto* count = new TLeaf(node, name.c_str(), name.c_str(), 'I', 1);
  count->MakeElement();
  count->fID = m.fElementIndex;
  count->fType = 3;
  node->AddLeaf(count);
  node->InitBasket();
  AddCollectionMembers(node, elements, elements, name + ".", {});
  fBranches.push_back(node);
}

void TBranchElement::AddCollectionMembers(TBranchElement* node, const ClassCodec& holder, const ClassCodec& elements,
                                          const std::string& prefix, const MemberPath& elementPath) {
  // Inside a collection ROOT splits once: bases and member objects are flattened into
  // branches of the collection ("kalman.start.fX"); containers stay whole.
  for (const MemberCodec& e : holder.fMembers) {
    MemberPath here = elementPath;
    here.push_back(&e);
    if (e.fIsBase) {
      AddCollectionMembers(node, *ROOT::IO::FindCodec(e.fClassName), elements, prefix, here);
      continue;
    }
    if (IsObject(e)) {
      const ClassCodec* ec = ROOT::IO::FindCodec(e.fClassName);
      if (ec && CanSplit(*ec, kTRUE)) {
        AddCollectionMembers(node, *ec, elements, prefix + e.fName + ".", here);
        continue;
      }
    }
    const std::string name = prefix + e.fName + ArraySuffix(e);
    TBranchElement* b = NewMember(holder, name, e.fElementIndex, kSTLMemberNode, e.fType);
    b->fParentName = elements.fName;
    b->fPath = node->fPath;
    b->fCount = node;
    b->fElementPath = here;
    b->fEntryOffsetLen = 1000;
    if (e.fWriteCounted) {
      // ROOT names the counter of counted basic arrays as the second count branch, not that
      // of counted objects (readers find it by the element's count name).
      b->fCounter = CounterOf(holder, e);
      if (e.fType != 501) b->fCount2 = FindChild(node->fBranches, prefix + e.fCountName);
    }
    auto* leaf = new TLeaf(b, (prefix + e.fName).c_str(), name.c_str(), 'I', e.fArrayLength > 0 ? e.fArrayLength : 1);
    leaf->MakeElement();
    leaf->fID = e.fElementIndex;
    leaf->fType = e.fType;
    leaf->SetLeafCount(node->fLeaves[0]);
    b->AddLeaf(leaf);
    b->InitBasket();
    node->fBranches.push_back(b);
  }
}

namespace {
// The C++ spelling of a streamer element type, for messages.
std::string StreamerTypeName(Int_t type) {
  static const char* const kBasic[] = {nullptr, "char", "short", "int", "long", "float", "int", nullptr, "double",
                                       "Double32_t", nullptr, "unsigned char", "unsigned short", "unsigned int",
                                       "unsigned long", nullptr, "Long64_t", "ULong64_t", "bool"};
  const char* suffix = type > 40 && type < 60 ? "[n]" : type > 20 && type < 40 ? "[]" : "";
  const Int_t basic = type > 40 && type < 60 ? type - 40 : type > 20 && type < 40 ? type - 20 : type;
  if (basic > 0 && basic < 19 && kBasic[basic]) return std::string(kBasic[basic]) + suffix;
  return "streamer type " + std::to_string(type);
}
}  // namespace

void TBranchElement::LinkSplit() {
  // Lay the dictionary's class out as it would be written, then give each branch read from
  // the file the member access of its namesake (same branch and streamer type); branches the
  // class no longer has stay unbound.
  TBranchElement layout;
  layout.SetName(GetName());
  layout.fTree = fTree;
  layout.fCodec = fCodec;
  layout.Split();
  std::map<std::string, TBranchElement*> onFile;
  std::vector<TBranch*> todo(fBranches.begin(), fBranches.end());
  while (!todo.empty()) {
    auto* b = static_cast<TBranchElement*>(todo.back());
    todo.pop_back();
    onFile[b->GetName()] = b;
    todo.insert(todo.end(), b->fBranches.begin(), b->fBranches.end());
  }
  auto counterpart = [&](const TBranchElement* b) -> TBranchElement* {
    if (!b) return nullptr;
    auto it = onFile.find(b->GetName());
    return it == onFile.end() ? nullptr : it->second;
  };
  todo.assign(layout.fBranches.begin(), layout.fBranches.end());
  while (!todo.empty()) {
    auto* want = static_cast<TBranchElement*>(todo.back());
    todo.pop_back();
    todo.insert(todo.end(), want->fBranches.begin(), want->fBranches.end());
    TBranchElement* got = counterpart(want);
    if (!got || got->fType != want->fType) continue;
    if (got->fStreamerType != want->fStreamerType) {
      // Written with another version of the class: this member is not read (no conversion).
      Error("SetBranchAddress", "branch %s: member stored as %s on file but %s in class %s; it is not read",
            got->GetName(), StreamerTypeName(got->fStreamerType).c_str(), StreamerTypeName(want->fStreamerType).c_str(),
            want->fClassName.Data());
      continue;
    }
    got->fTop = this;
    got->fPath = want->fPath;
    got->fElementPath = want->fElementPath;
    got->fCounter = want->fCounter;
    got->fCount = counterpart(want->fCount);
    got->fCount2 = counterpart(want->fCount2);
    if (want->fCount && !got->fCount) got->fTop = nullptr;  // without its count branch it cannot be read
  }
}
