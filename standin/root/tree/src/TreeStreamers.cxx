// Streamers and StreamerInfo records of the tree classes: TTree 20, TBranch 13,
// TBranchElement 10, TLeaf 2 and its typed subclasses 1, TLeafElement 1, TNtuple 2.
// Reading also accepts the previous generation (TTree 19, TBranch 12) found in older files.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "RootIO/Streamers.h"
#include "TBranch.h"
#include "TDirectory.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TNtuple.h"
#include "TTree.h"

using namespace ROOT::IO;

namespace {
// Leaves read by the tree being read that no branch has adopted yet: a counter leaf can first
// appear inside the leaf it counts, and a file may make any leaf appear only there. Whatever is
// left when the tree is read belongs to the tree.
thread_local std::vector<TLeaf*>* tUnadoptedLeaves = nullptr;
// The leaves and branches read so far for the tree being read: an object reference in a leaf
// or branch position must name one of them (a file can point anywhere).
thread_local std::unordered_set<const void*>* tReadLeaves = nullptr;
thread_local std::unordered_set<const void*>* tReadBranches = nullptr;

// Marks `leaf` adopted; false when it was not waiting for an owner (a reference to a leaf a
// branch owns already: taking it again would delete it twice).
bool Adopted(TLeaf* leaf) {
  if (!tUnadoptedLeaves) return true;
  auto& v = *tUnadoptedLeaves;
  auto it = std::find(v.begin(), v.end(), leaf);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}
}  // namespace

struct TreeIO {
  // A read ntuple's columns point at its own values at once, so a caller's later
  // SetBranchAddress replaces them for good.
  static void SetNvar(TNtuple& t, Int_t n) {
    t.fNvar = n;
    t.BindColumns();
  }
  // ---- leaves ----
  static void WriteLeaf(TBufferFile& b, const TLeaf* leaf) {
    UInt_t start = b.WriteObjectBegin(leaf, leaf->GetLeafClassName());
    if (start == TBufferFile::kWroteReference) return;
    UInt_t c = b.WriteVersion(1);
    UInt_t c2 = b.WriteVersion(2);
    WriteTNamedBase(b, *leaf);
    b.Write<Int_t>(leaf->fLen);
    b.Write<Int_t>(leaf->fLenType);
    b.Write<Int_t>(leaf->fOffset);
    b.Write<Bool_t>(leaf->fIsRange);
    b.Write<Bool_t>(leaf->fIsUnsigned);
    if (leaf->fLeafCount) {
      WriteLeaf(b, leaf->fLeafCount);
    } else {
      b.Write<UInt_t>(0);
    }
    b.SetByteCount(c2);
    if (leaf->fIsElement) {
      b.Write<Int_t>(leaf->fID);
      b.Write<Int_t>(leaf->fType);
    } else {
      switch (leaf->fTypeCode) {
        case 'B': case 'b': b.Write<Char_t>(Char_t(leaf->fMinimum)); b.Write<Char_t>(Char_t(leaf->fMaximum)); break;
        case 'S': case 's': b.Write<Short_t>(Short_t(leaf->fMinimum)); b.Write<Short_t>(Short_t(leaf->fMaximum)); break;
        case 'I': case 'i': case 'C': b.Write<Int_t>(Int_t(leaf->fMinimum)); b.Write<Int_t>(Int_t(leaf->fMaximum)); break;
        case 'L': case 'l': b.Write<Long64_t>(leaf->fMinimum); b.Write<Long64_t>(leaf->fMaximum); break;
        case 'F': b.Write<Float_t>(0.f); b.Write<Float_t>(0.f); break;
        case 'D': b.Write<Double_t>(0.); b.Write<Double_t>(0.); break;
        case 'O': b.Write<Bool_t>(false); b.Write<Bool_t>(false); break;
        default: break;
      }
    }
    b.SetByteCount(c);
    b.SetByteCount(start);
  }

  static TLeaf* ReadLeaf(TBufferFile& b) {
    UInt_t start, bcnt;
    void* ref;
    std::string cls = b.ReadObjectBegin(start, bcnt, ref);
    if (cls.empty()) {
      if (ref && tReadLeaves && !tReadLeaves->count(ref)) b.Fail("leaf reference to an object that is not a leaf");
      return static_cast<TLeaf*>(ref);
    }
    UInt_t s, c;
    ReadClassVersion(b, cls.c_str(), 1, 1, s, c);
    auto* leaf = new TLeaf;
    b.MapObject(start, leaf);
    if (tUnadoptedLeaves) tUnadoptedLeaves->push_back(leaf);
    if (tReadLeaves) tReadLeaves->insert(leaf);
    try {
      UInt_t s2, c2;
      ReadClassVersion(b, "TLeaf", 2, 2, s2, c2);
      ReadTNamedBase(b, *leaf);
      leaf->fLen = b.Read<Int_t>();
      leaf->fLenType = b.Read<Int_t>();
      leaf->fOffset = b.Read<Int_t>();
      leaf->fIsRange = b.Read<Bool_t>();
      leaf->fIsUnsigned = b.Read<Bool_t>();
      leaf->fLeafCount = ReadLeaf(b);
      b.CheckByteCount(s2, c2, "TLeaf");
      char code = TLeaf::TypeCodeOfClass(cls.c_str(), leaf->fIsUnsigned);
      if (!code) b.Fail("unknown leaf class " + cls);
      if (code == 'E') {
        leaf->fIsElement = kTRUE;
        leaf->fTypeCode = 'I';
        leaf->fID = b.Read<Int_t>();
        leaf->fType = b.Read<Int_t>();
      } else {
        leaf->fTypeCode = code;
        switch (code) {
          case 'B': case 'b': leaf->fMinimum = b.Read<Char_t>(); leaf->fMaximum = b.Read<Char_t>(); break;
          case 'S': case 's': leaf->fMinimum = b.Read<Short_t>(); leaf->fMaximum = b.Read<Short_t>(); break;
          case 'I': case 'i': case 'C': leaf->fMinimum = b.Read<Int_t>(); leaf->fMaximum = b.Read<Int_t>(); break;
          case 'L': case 'l': leaf->fMinimum = b.Read<Long64_t>(); leaf->fMaximum = b.Read<Long64_t>(); break;
          case 'F': b.Skip(8); break;
          case 'D': b.Skip(16); break;
          case 'O': b.Skip(2); break;
          default: break;
        }
      }
      b.CheckByteCount(s, c, cls.c_str());
      if (bcnt) b.CheckByteCount(start, bcnt, cls.c_str());
    } catch (...) {
      Adopted(leaf);
      if (tReadLeaves) tReadLeaves->erase(leaf);
      delete leaf;
      throw;
    }
    return leaf;
  }

  // ---- object arrays ----
  static void WriteArrayHeader(TBufferFile& b, UInt_t& c, Int_t n) {
    c = b.WriteVersion(3);
    b.WriteTObjectPart(0, 0x4000);
    b.WriteTString("");
    b.Write<Int_t>(n);
    b.Write<Int_t>(0);
  }

  static Int_t ReadArrayHeader(TBufferFile& b, UInt_t& s, UInt_t& c) {
    ReadClassVersion(b, "TObjArray", 2, 3, s, c);
    b.ReadTObjectPart();
    b.ReadTString();
    Int_t n = b.Read<Int_t>();
    b.Read<Int_t>();
    if (n < 0 || size_t(n) > b.Remaining()) b.Fail("bad TObjArray size " + std::to_string(n));
    return n;
  }

  // ---- branches ----
  static void WriteBranch(TBufferFile& b, const TBranch* br) {
    auto* be = dynamic_cast<const TBranchElement*>(br);
    UInt_t start = b.WriteObjectBegin(br, be ? "TBranchElement" : "TBranch");
    if (start == TBufferFile::kWroteReference) return;
    UInt_t ce = be ? b.WriteVersion(10) : 0;
    UInt_t c = b.WriteVersion(13);
    WriteTNamedBase(b, *br);
    WriteTAttFill(b, *br);
    b.Write<Int_t>(br->fCompress);
    b.Write<Int_t>(br->fBasketSize);
    b.Write<Int_t>(br->fEntryOffsetLen);
    b.Write<Int_t>(br->fWriteBasket);
    b.Write<Long64_t>(br->fEntryNumber);
    WriteTIOFeatures(b);
    b.Write<Int_t>(br->fOffset);
    const Int_t maxBaskets = Int_t(br->fBasketEntry.size());
    b.Write<Int_t>(maxBaskets);
    b.Write<Int_t>(br->fSplitLevel);
    b.Write<Long64_t>(br->fEntries);
    b.Write<Long64_t>(br->fFirstEntry);
    b.Write<Long64_t>(br->fTotBytes);
    b.Write<Long64_t>(br->fZipBytes);
    UInt_t ca;
    WriteArrayHeader(b, ca, Int_t(br->fBranches.size()));
    for (const TBranch* sub : br->fBranches) WriteBranch(b, sub);
    b.SetByteCount(ca);
    WriteArrayHeader(b, ca, Int_t(br->fLeaves.size()));
    for (const TLeaf* l : br->fLeaves) WriteLeaf(b, l);
    b.SetByteCount(ca);
    WriteArrayHeader(b, ca, 0);  // baskets are on file, not in the header
    b.SetByteCount(ca);
    b.Write<Char_t>(1);
    b.WriteFastArray(br->fBasketBytes.data(), br->fBasketBytes.size());
    b.Write<Char_t>(1);
    b.WriteFastArray(br->fBasketEntry.data(), br->fBasketEntry.size());
    b.Write<Char_t>(1);
    b.WriteFastArray(br->fBasketSeek.data(), br->fBasketSeek.size());
    b.WriteTString(br->fFileName.GetStdString());
    b.SetByteCount(c);
    if (be) {
      b.WriteTString(be->fClassName.GetStdString());
      b.WriteTString(be->fParentName.GetStdString());
      b.WriteTString(be->fClonesName.GetStdString());
      b.Write<UInt_t>(be->fCheckSum);
      b.Write<Short_t>(be->fClassVersion);
      b.Write<Int_t>(be->fID);
      b.Write<Int_t>(be->fType);
      b.Write<Int_t>(be->fStreamerType);
      b.Write<Int_t>(be->fMaximum);
      // Back-references: count branches are written before the branches they count.
      for (const TBranchElement* count : {be->fCount, be->fCount2}) {
        if (count) {
          WriteBranch(b, count);
        } else {
          b.Write<UInt_t>(0);
        }
      }
      b.SetByteCount(ce);
    }
    b.SetByteCount(start);
  }

  template <class T>
  static void ReadCountedArray(TBufferFile& b, std::vector<T>& v, Int_t n) {
    v.assign(size_t(n), T(0));
    if (b.Read<Char_t>() != 0) b.ReadFastArray(v.data(), size_t(n));
  }

  // One TBasket of a branch's fBaskets array: its key header and basket header, the entry
  // offsets and the buffer (key area, then data up to fLast). Returns the basket in the form
  // TBranch keeps in-memory baskets (19-byte header, data, entry-offset table), empty for a
  // null slot; `keylen` is the basket's key length (the origin of its entry offsets).
  static std::vector<char> ReadRecordBasket(TBufferFile& b, const TBranch& br, Int_t& keylen) {
    UInt_t start, bcnt;
    void* ref;
    std::string cls = b.ReadObjectBegin(start, bcnt, ref);
    if (cls.empty()) {
      if (ref) b.Fail("basket of branch " + std::string(br.GetName()) + " is a reference");
      return {};
    }
    const std::string what = "basket in the tree record of branch " + std::string(br.GetName());
    if (cls != "TBasket") b.Fail(what + " has class " + cls);
    // The key part of a basket never written as a key: its lengths and seeks are not those
    // of a record on file (ROOT leaves Nbytes and the seeks 0), only the key length counts.
    const size_t keyStart = b.Length();
    b.Read<Int_t>();  // Nbytes
    const Version_t keyVersion = b.Read<Version_t>();
    b.Read<Int_t>();   // ObjLen
    b.Read<UInt_t>();  // Datime
    keylen = b.Read<Short_t>();
    b.Read<Short_t>();  // Cycle
    b.Skip(keyVersion > 1000 ? 16 : 8);
    b.ReadTString();
    b.ReadTString();
    b.ReadTString();
    if (keylen <= 0 || Long64_t(b.Length() - keyStart) > keylen) b.Fail(what + ": bad key length " + std::to_string(keylen));
    const Version_t v = b.Read<Version_t>();
    const Int_t bufferSize = b.Read<Int_t>();
    Int_t nevBufSize = b.Read<Int_t>();
    if (nevBufSize < 0) {
      nevBufSize = -nevBufSize;
      b.Read<UChar_t>();  // I/O feature bits: entry offsets follow explicitly below anyway
    }
    const Int_t nev = b.Read<Int_t>();
    const Int_t last = b.Read<Int_t>();
    const Char_t flag = b.Read<Char_t>();
    (void)bufferSize;
    if (nev < 0 || last < keylen) b.Fail(what + ": bad basket header (entries " + std::to_string(nev) + ", end " + std::to_string(last) + ")");
    std::vector<Int_t> offsets;
    if (flag != 0 && flag % 10 != 2 && nev > 0) {
      const Int_t count = b.Read<Int_t>();
      if (count < nev || size_t(count) > b.Remaining() / 4) b.Fail(what + ": entry offset table of " + std::to_string(count) + " for " + std::to_string(nev) + " entries");
      offsets.resize(size_t(count));
      b.ReadFastArray(offsets.data(), offsets.size());
      offsets.resize(size_t(nev));
      if (flag > 20 && flag < 40) {
        for (Int_t& o : offsets) o &= ~0xFF000000;  // displacement bits kept in the offsets
      }
    }
    if (flag > 40) {  // displacements (copied trees): not needed to read the entries
      const Int_t count = b.Read<Int_t>();
      if (count < 0 || size_t(count) > b.Remaining() / 4) b.Fail(what + ": bad displacement table");
      b.Skip(size_t(count) * 4);
    }
    if (!(flag == 1 || flag > 10)) b.Fail(what + " holds no buffer (flag " + std::to_string(flag) + ")");
    if (v <= 1) b.Read<Int_t>();  // old form: the buffer as a counted array
    if (size_t(last) > b.Remaining()) b.Fail(what + ": buffer of " + std::to_string(last) + " bytes runs past the record");
    const size_t dataBegin = b.Length() + size_t(keylen);
    b.Skip(size_t(last));
    for (Int_t o : offsets) {
      if (o < keylen || o > last) b.Fail(what + ": entry offset " + std::to_string(o) + " outside its buffer");
    }
    if (bcnt) b.CheckByteCount(start, bcnt, "TBasket");
    TBufferFile mem(0);
    mem.Write<Version_t>(v);
    mem.Write<Int_t>(bufferSize);
    mem.Write<Int_t>(nevBufSize);
    mem.Write<Int_t>(nev);
    mem.Write<Int_t>(last);
    mem.Write<Char_t>(0);
    mem.WriteRaw(b.Buffer() + dataBegin, size_t(last - keylen));
    if (!offsets.empty()) {
      mem.Write<Int_t>(Int_t(offsets.size()) + 1);
      mem.WriteFastArray(offsets.data(), offsets.size());
      mem.Write<Int_t>(0);
    }
    return mem.Release();
  }

  static TBranch* ReadBranch(TBufferFile& b, TTree* tree) {
    UInt_t start, bcnt;
    void* ref;
    std::string cls = b.ReadObjectBegin(start, bcnt, ref);
    // A branch list owns its branches: a reference would make a second owner (ROOT writes none).
    if (cls.empty()) {
      if (ref) b.Fail("branch list holds a reference to an object read before");
      return nullptr;
    }
    const bool element = cls == "TBranchElement";
    if (!element && cls != "TBranch") b.Fail("branch class " + cls + " is not supported");
    TBranch* br = element ? new TBranchElement : new TBranch;
    if (tReadBranches) tReadBranches->insert(br);
    b.MapObject(start, br);
    try {
      UInt_t se = 0, ce = 0;
      Version_t elementVersion = 0;
      if (element) elementVersion = ReadClassVersion(b, "TBranchElement", 9, 10, se, ce);
      UInt_t s, c;
      Version_t v = ReadClassVersion(b, "TBranch", 12, 13, s, c);
      ReadTNamedBase(b, *br);
      ReadTAttFill(b, *br);
      br->fTree = tree;
      br->fCompress = b.Read<Int_t>();
      br->fBasketSize = b.Read<Int_t>();
      br->fEntryOffsetLen = b.Read<Int_t>();
      br->fWriteBasket = b.Read<Int_t>();
      br->fEntryNumber = b.Read<Long64_t>();
      if (v >= 13) ReadTIOFeatures(b);
      br->fOffset = b.Read<Int_t>();
      const Int_t maxBaskets = b.Read<Int_t>();
      br->fSplitLevel = b.Read<Int_t>();
      br->fEntries = b.Read<Long64_t>();
      br->fFirstEntry = b.Read<Long64_t>();
      br->fTotBytes = b.Read<Long64_t>();
      br->fZipBytes = b.Read<Long64_t>();
      if (maxBaskets < 0 || size_t(maxBaskets) > b.Remaining() || br->fWriteBasket < 0 || br->fWriteBasket >= maxBaskets + 1) {
        b.Fail("bad basket table of branch " + std::string(br->GetName()));
      }
      UInt_t as, ac;
      Int_t n = ReadArrayHeader(b, as, ac);
      for (Int_t i = 0; i < n; ++i) {
        if (TBranch* sub = ReadBranch(b, tree)) br->fBranches.push_back(sub);
      }
      b.CheckByteCount(as, ac, "TObjArray");
      n = ReadArrayHeader(b, as, ac);
      for (Int_t i = 0; i < n; ++i) {
        if (TLeaf* l = ReadLeaf(b); l && Adopted(l)) br->AddLeaf(l);
      }
      b.CheckByteCount(as, ac, "TObjArray");
      // Baskets still in memory when the tree was written live here, not in keys of their own.
      n = ReadArrayHeader(b, as, ac);
      std::vector<std::pair<Int_t, std::vector<char>>> recordBaskets;
      std::vector<Int_t> recordKeylens;
      for (Int_t i = 0; i < n; ++i) {
        Int_t keylen = 0;
        std::vector<char> mem = ReadRecordBasket(b, *br, keylen);
        if (mem.empty()) continue;
        if (i > maxBaskets || i > br->fWriteBasket) b.Fail("basket " + std::to_string(i) + " of branch " + br->GetName() + " lies outside its basket table");
        recordBaskets.emplace_back(i, std::move(mem));
        recordKeylens.push_back(keylen);
      }
      b.CheckByteCount(as, ac, "TObjArray");
      ReadCountedArray(b, br->fBasketBytes, maxBaskets);
      ReadCountedArray(b, br->fBasketEntry, maxBaskets);
      ReadCountedArray(b, br->fBasketSeek, maxBaskets);
      br->fFileName = b.ReadTString();
      b.CheckByteCount(s, c, "TBranch");
      // Readable baskets: those before fWriteBasket, and fWriteBasket itself when the record
      // holds it. The table gets one more slot for the end of the last one.
      const Int_t readable = recordBaskets.empty() ? br->fWriteBasket : std::max(br->fWriteBasket, recordBaskets.back().first + 1);
      const size_t tableSize = std::max(size_t(readable) + 2, size_t(maxBaskets));
      br->fBasketBytes.resize(tableSize, 0);
      br->fBasketSeek.resize(tableSize, 0);
      br->fBasketEntry.resize(tableSize, br->fEntries);
      br->fBasketEntry[size_t(readable)] = br->fEntries;
      for (size_t k = 0; k < recordBaskets.size(); ++k) {
        br->fMemoryBaskets.push_back(std::move(recordBaskets[k].second));
        br->fMemoryKeylens.push_back(recordKeylens[k]);
        br->fBasketSeek[size_t(recordBaskets[k].first)] = -Long64_t(br->fMemoryBaskets.size());
      }
      br->fReadBaskets = readable;
      // The readable baskets' first entries ascend within [0, fEntries]: the entry arithmetic
      // of reading relies on it.
      if (br->fEntries < 0) b.Fail("branch " + std::string(br->GetName()) + " has " + std::to_string(br->fEntries) + " entries");
      for (Int_t i = 0; i <= readable; ++i) {
        const Long64_t e = br->fBasketEntry[size_t(i)];
        if (e < 0 || e > br->fEntries || (i > 0 && e < br->fBasketEntry[size_t(i) - 1])) {
          b.Fail("basket entry table of branch " + std::string(br->GetName()) + " does not ascend within its " +
                 std::to_string(br->fEntries) + " entries");
        }
      }
      Long64_t entrySize = 0;
      for (TLeaf* l : br->fLeaves) entrySize += Long64_t(l->GetLenType()) * l->GetLen();
      br->fEntrySize = entrySize >= 0 && entrySize <= INT32_MAX ? Int_t(entrySize) : 0;
      if (element) {
        auto* be = static_cast<TBranchElement*>(br);
        be->fClassName = b.ReadTString();
        be->fParentName = b.ReadTString();
        be->fClonesName = b.ReadTString();
        be->fCheckSum = b.Read<UInt_t>();
        // Version 9 (ROOT 5) stores the class version as an Int_t, 10 as a Short_t.
        be->fClassVersion = elementVersion <= 9 ? Short_t(b.Read<Int_t>()) : b.Read<Short_t>();
        be->fID = b.Read<Int_t>();
        be->fType = b.Read<Int_t>();
        be->fStreamerType = b.Read<Int_t>();
        be->fMaximum = b.Read<Int_t>();
        // Count branches are references to branches read before (or null).
        UInt_t ps, pc;
        void* pref;
        for (TBranchElement** count : {&be->fCount, &be->fCount2}) {
          std::string pcls = b.ReadObjectBegin(ps, pc, pref);
          if (!pcls.empty()) b.Fail("count branch of " + std::string(br->GetName()) + " is not a reference");
          if (pref && tReadBranches && !tReadBranches->count(pref)) b.Fail("count branch of " + std::string(br->GetName()) + " is not a branch");
          *count = dynamic_cast<TBranchElement*>(static_cast<TBranch*>(pref));
        }
        b.CheckByteCount(se, ce, "TBranchElement");
        if (be->fID < 0) be->fCodec = FindCodec(be->fClassName.Data());
        for (TBranch* sub : be->fBranches) {
          if (auto* s2 = dynamic_cast<TBranchElement*>(sub)) s2->fTree = tree;
        }
      }
      if (bcnt) b.CheckByteCount(start, bcnt, cls.c_str());
    } catch (...) {
      if (tReadBranches) tReadBranches->erase(br);
      delete br;
      throw;
    }
    return br;
  }

  // ---- trees ----
  static void WriteTreeBody(TBufferFile& b, const TTree& t) {
    UInt_t c = b.WriteVersion(20);
    WriteTNamedBase(b, t);
    WriteTAttLine(b, t);
    WriteTAttFill(b, t);
    WriteTAttMarker(b, t);
    b.Write<Long64_t>(t.fEntries);
    b.Write<Long64_t>(t.fTotBytes);
    b.Write<Long64_t>(t.fZipBytes);
    b.Write<Long64_t>(t.fSavedBytes);
    b.Write<Long64_t>(t.fFlushedBytes);
    b.Write<Double_t>(t.fWeight);
    b.Write<Int_t>(t.fTimerInterval);
    b.Write<Int_t>(t.fScanField);
    b.Write<Int_t>(t.fUpdate);
    b.Write<Int_t>(t.fDefaultEntryOffsetLen);
    b.Write<Int_t>(0);  // fNClusterRange
    b.Write<Long64_t>(t.fMaxEntries);
    b.Write<Long64_t>(t.fMaxEntryLoop);
    b.Write<Long64_t>(t.fMaxVirtualSize);
    b.Write<Long64_t>(t.fAutoSave);
    b.Write<Long64_t>(t.fAutoFlush);
    b.Write<Long64_t>(t.fEstimate);
    b.Write<Char_t>(0);  // fClusterRangeEnd (no ranges)
    b.Write<Char_t>(0);  // fClusterSize
    WriteTIOFeatures(b);
    UInt_t ca;
    WriteArrayHeader(b, ca, Int_t(t.fBranches.size()));
    for (const TBranch* br : t.fBranches) WriteBranch(b, br);
    b.SetByteCount(ca);
    std::vector<const TLeaf*> leaves;
    std::vector<const TBranch*> todo(t.fBranches.rbegin(), t.fBranches.rend());
    while (!todo.empty()) {
      const TBranch* br = todo.back();
      todo.pop_back();
      for (const TLeaf* l : br->fLeaves) leaves.push_back(l);
      todo.insert(todo.end(), br->fBranches.rbegin(), br->fBranches.rend());
    }
    WriteArrayHeader(b, ca, Int_t(leaves.size()));
    for (const TLeaf* l : leaves) WriteLeaf(b, l);
    b.SetByteCount(ca);
    b.Write<UInt_t>(0);  // fAliases
    b.Write<Int_t>(0);   // fIndexValues (TArrayD)
    b.Write<Int_t>(0);   // fIndex (TArrayI)
    b.Write<UInt_t>(0);  // fTreeIndex
    WriteFriends(b, t);
    b.Write<UInt_t>(0);  // fUserInfo
    b.Write<UInt_t>(0);  // fBranchRef
    b.SetByteCount(c);
  }

  static void WriteFriends(TBufferFile& b, const TTree& t) {
    if (t.fFriendNames.empty()) {
      b.Write<UInt_t>(0);
      return;
    }
    UInt_t start = b.WriteObjectBegin(&t.fFriendNames, "TList");
    UInt_t c = b.WriteVersion(5);
    b.WriteTObjectPart();
    b.WriteTString("");
    b.Write<Int_t>(Int_t(t.fFriendNames.size()));
    for (const std::string& name : t.fFriendNames) {
      UInt_t fs = b.WriteObjectBegin(&name, "TFriendElement");
      UInt_t fc = b.WriteVersion(2);
      UInt_t nc = b.WriteVersion(1);
      b.WriteTObjectPart();
      b.WriteTString(name);
      b.WriteTString(name);
      b.SetByteCount(nc);
      b.WriteTString(name);  // fTreeName
      b.Write<Bool_t>(false);  // fOwnFile
      b.SetByteCount(fc);
      b.SetByteCount(fs);
      b.WriteTString("");
    }
    b.SetByteCount(c);
    b.SetByteCount(start);
  }

  static void ReadFriends(TBufferFile& b, TTree& t) {
    UInt_t start, bcnt;
    void* ref;
    std::string cls = b.ReadObjectBegin(start, bcnt, ref);
    if (cls.empty()) return;
    // TList of TFriendElement: take each element's tree name, skip the rest by byte counts.
    UInt_t s, c;
    ReadClassVersion(b, "TList", 4, 5, s, c);
    b.ReadTObjectPart();
    b.ReadTString();
    Int_t n = b.Read<Int_t>();
    if (n < 0 || size_t(n) > b.Remaining()) b.Fail("bad friend list size");
    for (Int_t i = 0; i < n; ++i) {
      UInt_t es, ec;
      void* eref;
      std::string ecls = b.ReadObjectBegin(es, ec, eref);
      if (!ecls.empty()) {
        UInt_t fs, fc;
        b.ReadVersion(&fs, &fc);
        TNamed named;
        ReadTNamedBase(b, named);
        t.fFriendNames.emplace_back(b.ReadTString());
        if (ec) b.SetBufferOffset(es + 4 + ec);
      }
      b.ReadTString();
    }
    if (bcnt) b.SetBufferOffset(start + 4 + bcnt);
  }

  static void ReadTreeBody(TBufferFile& b, TTree& t) {
    std::vector<TLeaf*> unadopted;
    struct Collect {
      std::vector<TLeaf*>& fLeaves;
      TTree& fTree;
      std::vector<TLeaf*>* fOuter = tUnadoptedLeaves;
      ~Collect() {
        fTree.fOrphanLeaves.insert(fTree.fOrphanLeaves.end(), fLeaves.begin(), fLeaves.end());
        tUnadoptedLeaves = fOuter;
      }
    } collect{unadopted, t};
    tUnadoptedLeaves = &unadopted;
    std::unordered_set<const void*> leaves, branches;
    struct Scope {
      std::unordered_set<const void*>* fLeaves = tReadLeaves;
      std::unordered_set<const void*>* fBranches = tReadBranches;
      ~Scope() {
        tReadLeaves = fLeaves;
        tReadBranches = fBranches;
      }
    } scope;
    tReadLeaves = &leaves;
    tReadBranches = &branches;
    UInt_t s, c;
    Version_t v = ReadClassVersion(b, "TTree", 19, 20, s, c);
    ReadTNamedBase(b, t);
    ReadTAttLine(b, t);
    ReadTAttFill(b, t);
    ReadTAttMarker(b, t);
    t.fEntries = b.Read<Long64_t>();
    t.fTotBytes = b.Read<Long64_t>();
    t.fZipBytes = b.Read<Long64_t>();
    t.fSavedBytes = b.Read<Long64_t>();
    t.fFlushedBytes = b.Read<Long64_t>();
    t.fWeight = b.Read<Double_t>();
    t.fTimerInterval = b.Read<Int_t>();
    t.fScanField = b.Read<Int_t>();
    t.fUpdate = b.Read<Int_t>();
    t.fDefaultEntryOffsetLen = b.Read<Int_t>();
    Int_t nRanges = b.Read<Int_t>();
    if (nRanges < 0 || size_t(nRanges) > b.Remaining() / 8) b.Fail("bad cluster range count");
    t.fMaxEntries = b.Read<Long64_t>();
    t.fMaxEntryLoop = b.Read<Long64_t>();
    t.fMaxVirtualSize = b.Read<Long64_t>();
    t.fAutoSave = b.Read<Long64_t>();
    t.fAutoFlush = b.Read<Long64_t>();
    t.fEstimate = b.Read<Long64_t>();
    for (int k = 0; k < 2; ++k) {
      if (b.Read<Char_t>() != 0) b.Skip(size_t(nRanges) * 8);
    }
    if (v >= 20) ReadTIOFeatures(b);
    UInt_t as, ac;
    Int_t n = ReadArrayHeader(b, as, ac);
    for (Int_t i = 0; i < n; ++i) {
      TBranch* br = ReadBranch(b, &t);
      if (br) t.AddBranch(br);
    }
    b.CheckByteCount(as, ac, "TObjArray");
    n = ReadArrayHeader(b, as, ac);
    for (Int_t i = 0; i < n; ++i) ReadLeaf(b);  // references to the branches' leaves
    b.CheckByteCount(as, ac, "TObjArray");
    UInt_t ps, pc;
    void* pref;
    std::string aliases = b.ReadObjectBegin(ps, pc, pref);  // fAliases
    if (!aliases.empty() && pc) b.SetBufferOffset(ps + 4 + pc);
    for (size_t width : {size_t(8), size_t(4)}) {  // fIndexValues (TArrayD), fIndex (TArrayI)
      Int_t m = b.Read<Int_t>();
      if (m < 0 || size_t(m) > b.Remaining() / width) b.Fail("bad tree index size");
      b.Skip(size_t(m) * width);
    }
    std::string index = b.ReadObjectBegin(ps, pc, pref);  // fTreeIndex
    if (!index.empty() && pc) b.SetBufferOffset(ps + 4 + pc);
    ReadFriends(b, t);
    // fUserInfo and fBranchRef are not used: skip to the end of the tree record.
    if (c) b.SetBufferOffset(s + 4 + c);
  }
};

namespace {

void WriteTree(TBufferFile& b, const void* p) { TreeIO::WriteTreeBody(b, *static_cast<const TTree*>(p)); }
void ReadTree(TBufferFile& b, void* p) { TreeIO::ReadTreeBody(b, *static_cast<TTree*>(p)); }

void WriteNtuple(TBufferFile& b, const void* p) {
  auto& t = *static_cast<const TNtuple*>(p);
  UInt_t c = b.WriteVersion(2);
  TreeIO::WriteTreeBody(b, t);
  b.Write<Int_t>(t.GetNvar());
  b.SetByteCount(c);
}

void ReadNtuple(TBufferFile& b, void* p) {
  auto& t = *static_cast<TNtuple*>(p);
  UInt_t s, c;
  ReadClassVersion(b, "TNtuple", 2, 2, s, c);
  TreeIO::ReadTreeBody(b, t);
  const Int_t nvar = b.Read<Int_t>();
  if (nvar < 0 || nvar > 100000) b.Fail("bad TNtuple variable count");
  TreeIO::SetNvar(t, nvar);
  b.CheckByteCount(s, c, "TNtuple");
}

void AttachTree(void* p, TDirectory* dir) { static_cast<TTree*>(p)->SetDirectory(dir); }

void RegisterTreeInfos() {
  RegisterStreamerInfo(MakeInfo("TLeaf", 2, {BaseOf("TNamed", "The basis for a named object (name, title)"),
                                             Basic("fLen", kInt, "int", "Number of fixed length elements"),
                                             Basic("fLenType", kInt, "int", "Number of bytes for this data type"),
                                             Basic("fOffset", kInt, "int", "Offset in ClonesArray object (if one)"),
                                             Basic("fIsRange", kBool, "bool", "(=kTRUE if leaf has a range, kFALSE otherwise)"),
                                             Basic("fIsUnsigned", kBool, "bool", "(=kTRUE if unsigned, kFALSE otherwise)"),
                                             ObjectPointer("fLeafCount", "TLeaf", false, "Pointer to Leaf count if variable length")}));
  struct LeafKind {
    const char* fName;
    Int_t fType;
    const char* fTypeName;
  };
  for (LeafKind k : {LeafKind{"TLeafB", kChar, "char"}, LeafKind{"TLeafS", kShort, "short"},
                     LeafKind{"TLeafI", kInt, "int"}, LeafKind{"TLeafL", kLong64, "Long64_t"},
                     LeafKind{"TLeafF", kFloat, "float"}, LeafKind{"TLeafD", kDouble, "double"},
                     LeafKind{"TLeafO", kBool, "bool"}, LeafKind{"TLeafC", kInt, "int"}}) {
    RegisterStreamerInfo(MakeInfo(k.fName, 1, {BaseOf("TLeaf", "Leaf: description of a Branch data type"),
                                               Basic("fMinimum", k.fType, k.fTypeName, "Minimum value if leaf range is specified"),
                                               Basic("fMaximum", k.fType, k.fTypeName, "Maximum value if leaf range is specified")}));
  }
  RegisterStreamerInfo(MakeInfo("TLeafElement", 1, {BaseOf("TLeaf", "Leaf: description of a Branch data type"),
                                                    Basic("fID", kInt, "int", "element serial number in fInfo"),
                                                    Basic("fType", kInt, "int", "leaf type")}));
  RegisterStreamerInfo(MakeInfo(
      "TBranch", 13,
      {BaseOf("TNamed", "The basis for a named object (name, title)"), BaseOf("TAttFill", "Fill area attributes"),
       Basic("fCompress", kInt, "int", "Compression level and algorithm"),
       Basic("fBasketSize", kInt, "int", "Initial Size of  Basket Buffer"),
       Basic("fEntryOffsetLen", kInt, "int", "Initial Length of fEntryOffset table in the basket buffers"),
       Basic("fWriteBasket", kInt, "int", "Last basket number written"),
       Basic("fEntryNumber", kLong64, "Long64_t", "Current entry number (last one filled in this branch)"),
       Object("fIOFeatures", "ROOT::TIOFeatures", 1, false, "IO features for newly-created baskets."),
       Basic("fOffset", kInt, "int", "Offset of this branch"),
       Basic("fMaxBaskets", kCounter, "int", "Maximum number of Baskets so far"),
       Basic("fSplitLevel", kInt, "int", "Branch split level"), Basic("fEntries", kLong64, "Long64_t", "Number of entries"),
       Basic("fFirstEntry", kLong64, "Long64_t", "Number of the first entry in this branch"),
       Basic("fTotBytes", kLong64, "Long64_t", "Total number of bytes in all leaves before compression"),
       Basic("fZipBytes", kLong64, "Long64_t", "Total number of bytes in all leaves after compression"),
       Object("fBranches", "TObjArray", 64, true, "-> List of Branches of this branch"),
       Object("fLeaves", "TObjArray", 64, true, "-> List of leaves of this branch"),
       Object("fBaskets", "TObjArray", 64, true, "-> List of baskets of this branch"),
       BasicPointer("fBasketBytes", kInt, "int", "fMaxBaskets", "TBranch", 13, "[fMaxBaskets] Length of baskets on file"),
       BasicPointer("fBasketEntry", kLong64, "Long64_t", "fMaxBaskets", "TBranch", 13, "[fMaxBaskets] Table of first entry in each basket"),
       BasicPointer("fBasketSeek", kLong64, "Long64_t", "fMaxBaskets", "TBranch", 13, "[fMaxBaskets] Addresses of baskets on file"),
       String("fFileName", "Name of file where buffers are stored (\"\" if in same file as Tree header)")}));
  RegisterStreamerInfo(MakeInfo(
      "TBranchElement", 10,
      {BaseOf("TBranch", "Branch descriptor"), String("fClassName", "Class name of referenced object"),
       String("fParentName", "Name of parent class"), String("fClonesName", "Name of class in TClonesArray (if any)"),
       Basic("fCheckSum", kUInt, "unsigned int", "CheckSum of class"),
       Basic("fClassVersion", kShort, "short", "Version number of class"),
       Basic("fID", kInt, "int", "element serial number in fInfo"), Basic("fType", kInt, "int", "branch type"),
       Basic("fStreamerType", kInt, "int", "branch streamer type"),
       Basic("fMaximum", kInt, "int", "Maximum entries for a TClonesArray or variable array"),
       ObjectPointer("fBranchCount", "TBranchElement", false, "pointer to primary branchcount branch"),
       ObjectPointer("fBranchCount2", "TBranchElement", false, "pointer to secondary branchcount branch")}));
  RegisterStreamerInfo(MakeInfo(
      "TTree", 20,
      {BaseOf("TNamed", "The basis for a named object (name, title)"), BaseOf("TAttLine", "Line attributes"),
       BaseOf("TAttFill", "Fill area attributes"), BaseOf("TAttMarker", "Marker attributes"),
       Basic("fEntries", kLong64, "Long64_t", "Number of entries"),
       Basic("fTotBytes", kLong64, "Long64_t", "Total number of bytes in all branches before compression"),
       Basic("fZipBytes", kLong64, "Long64_t", "Total number of bytes in all branches after compression"),
       Basic("fSavedBytes", kLong64, "Long64_t", "Number of autosaved bytes"),
       Basic("fFlushedBytes", kLong64, "Long64_t", "Number of auto-flushed bytes"),
       Basic("fWeight", kDouble, "double", "Tree weight (see TTree::SetWeight)"),
       Basic("fTimerInterval", kInt, "int", "Timer interval in milliseconds"),
       Basic("fScanField", kInt, "int", "Number of runs before prompting in Scan"),
       Basic("fUpdate", kInt, "int", "Update frequency for EntryLoop"),
       Basic("fDefaultEntryOffsetLen", kInt, "int", "Initial Length of fEntryOffset table in the basket buffers"),
       Basic("fNClusterRange", kCounter, "int", "Number of Cluster range in addition to the one defined by 'AutoFlush'"),
       Basic("fMaxEntries", kLong64, "Long64_t", "Maximum number of entries in case of circular buffers"),
       Basic("fMaxEntryLoop", kLong64, "Long64_t", "Maximum number of entries to process"),
       Basic("fMaxVirtualSize", kLong64, "Long64_t", "Maximum total size of buffers kept in memory"),
       Basic("fAutoSave", kLong64, "Long64_t", "Autosave tree when fAutoSave entries written or -fAutoSave (compressed) bytes produced"),
       Basic("fAutoFlush", kLong64, "Long64_t", "Auto-flush tree when fAutoFlush entries written or -fAutoFlush (compressed) bytes produced"),
       Basic("fEstimate", kLong64, "Long64_t", "Number of entries to estimate histogram limits"),
       BasicPointer("fClusterRangeEnd", kLong64, "Long64_t", "fNClusterRange", "TTree", 20, "[fNClusterRange] Last entry of a cluster range."),
       BasicPointer("fClusterSize", kLong64, "Long64_t", "fNClusterRange", "TTree", 20, "[fNClusterRange] Number of entries in each cluster for a given range."),
       Object("fIOFeatures", "ROOT::TIOFeatures", 1, false, "IO features to define for newly-written baskets and branches."),
       Object("fBranches", "TObjArray", 64, true, "List of Branches"),
       Object("fLeaves", "TObjArray", 64, true, "Direct pointers to individual branch leaves"),
       ObjectPointer("fAliases", "TList", false, "List of aliases for expressions based on the tree branches."),
       Object("fIndexValues", "TArrayD", 24, false, "Sorted index values"),
       Object("fIndex", "TArrayI", 24, false, "Index of sorted values"),
       ObjectPointer("fTreeIndex", "TVirtualIndex", false, "Pointer to the tree Index (if any)"),
       ObjectPointer("fFriends", "TList", false, "pointer to list of friend elements"),
       ObjectPointer("fUserInfo", "TList", false, "pointer to a list of user objects associated to this Tree"),
       ObjectPointer("fBranchRef", "TBranchRef", false, "Branch supporting the TRefTable (if any)")}));
  RegisterStreamerInfo(MakeInfo("TNtuple", 2, {BaseOf("TTree", "Tree descriptor (the main ROOT I/O class)"),
                                               Basic("fNvar", kInt, "int", "Number of columns")}));
  RegisterStreamerInfo(MakeInfo("TFriendElement", 2, {BaseOf("TNamed", "The basis for a named object (name, title)"),
                                                      String("fTreeName", "name of the friend TTree"),
                                                      Basic("fOwnFile", kBool, "bool", "true if file is managed by this class")}));
}

const bool kRegistered = [] {
  RegisterTreeInfos();
  ClassCodec tree = MakeCodec<TTree>("TTree", 20, &WriteTree, &ReadTree);
  tree.fAttach = &AttachTree;
  tree.fDescribe = [](StreamerInfoSet& set) {
    set.Describe("TTree");
    for (const char* c : {"TBranch", "TBranchElement", "TLeafB", "TLeafS", "TLeafI", "TLeafL", "TLeafF", "TLeafD",
                          "TLeafO", "TLeafC", "TLeafElement", "TFriendElement", "TList"}) {
      set.Describe(c);
    }
  };
  RegisterCodec(tree);
  ClassCodec ntuple = MakeCodec<TNtuple>("TNtuple", 2, &WriteNtuple, &ReadNtuple);
  ntuple.fAttach = &AttachTree;
  ntuple.fDescribe = [](StreamerInfoSet& set) {
    set.Describe("TNtuple");
    for (const char* c : {"TBranch", "TLeafF"}) set.Describe(c);
  };
  RegisterCodec(ntuple);
  return true;
}();

}  // namespace
