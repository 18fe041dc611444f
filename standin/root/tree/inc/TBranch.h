// TBranch: one branch of a tree and its baskets. A branch reads its values from the address
// bound to it at every Fill (leaf lists and typed scalars pack their leaves without padding;
// element branches stream a std::vector or an object through its class codec, or one member
// of a split object through its member table), collects them in a basket buffer and writes
// the basket as a key when it reaches the buffer size.
// Reading locates the basket of an entry through the basket table and unpacks into the
// address bound with TTree::SetBranchAddress.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "TAttFill.h"
#include "TBufferFile.h"
#include "TNamed.h"

class TLeaf;
class TTree;
class TDirectory;

namespace ROOT {
namespace IO {
struct ClassCodec;
struct MemberCodec;
}
}  // namespace ROOT

class TBranch : public TNamed, public TAttFill {
 public:
  /// How the branch's values are laid out in memory.
  enum EKind {
    kLeafList,  ///< leaves at offsets from one address (leaf lists, typed scalars, arrays)
    kElement    ///< objects of registered classes (std::vector, classes), whole or split
  };

  TBranch();
  /// A leaf-list branch of `tree`: "a/I:b[3]/F:c[n]/D" (no code means F).
  TBranch(TTree* tree, const char* name, void* address, const char* leaflist, Int_t bufsize);
  ~TBranch() override;

  EKind GetKind() const { return fKind; }
  TTree* GetTree() const { return fTree; }
  /// The leaves, in declaration order (owned).
  const std::vector<TLeaf*>& GetLeaves() const { return fLeaves; }
  TLeaf* GetLeaf(const char* name) const;
  /// Sub-branches (members of split objects; none for leaf lists).
  const std::vector<TBranch*>& GetSubBranches() const { return fBranches; }
  Long64_t GetEntries() const { return fEntries; }
  Int_t GetBasketSize() const { return fBasketSize; }
  Long64_t GetTotBytes() const { return fTotBytes; }
  Long64_t GetZipBytes() const { return fZipBytes; }
  Int_t GetWriteBasket() const { return fWriteBasket; }
  /// Bytes per entry of a fixed-size leaf-list branch (0 for variable-size branches).
  Int_t GetEntrySize() const { return fEntrySize; }
  char* GetAddress() const { return fAddress; }

  /// Binds the memory values are taken from (Fill) and read into (GetEntry).
  virtual void SetAddress(void* address);
  /// Appends the values at the bound address as a new entry; returns the bytes added.
  virtual Int_t Fill();
  /// Reads entry `entry` into the bound address; returns the bytes read, 0 out of range or
  /// without an address. Throws ROOT::IO::FormatError on a bad basket.
  virtual Int_t GetEntry(Long64_t entry, Int_t getall = 0);
  /// The one-scalar fast path of GetEntry, inline for TTree's entry loop: copies the value of
  /// `entry` and returns its size when the loaded basket holds it, else 0 (call GetEntry).
  Int_t GetFastEntry(Long64_t entry) {
    if (!fFastSize || !fAddress || entry < fFastFirst || entry >= fFastEnd) return 0;
    const char* src = fReadBytes.data() + (entry - fFastFirst) * fFastSize;
    char* p = fAddress + fFastOffset;
    switch (fFastSize) {
      case 1: *p = fFastBool ? char(*src != 0) : *src; break;
      case 2: { uint16_t v; std::memcpy(&v, src, 2); v = __builtin_bswap16(v); std::memcpy(p, &v, 2); break; }
      case 4: { uint32_t v; std::memcpy(&v, src, 4); v = __builtin_bswap32(v); std::memcpy(p, &v, 4); break; }
      default: { uint64_t v; std::memcpy(&v, src, 8); v = __builtin_bswap64(v); std::memcpy(p, &v, 8); break; }
    }
    return fFastSize;
  }
  /// Writes the basket being filled (if it holds entries).
  void FlushBaskets();

  // ---- used by TTree and the streamers ----
  void SetTree(TTree* tree);
  void AddLeaf(TLeaf* leaf);
  /// Largest element count of a variable array leaf read so far.
  static constexpr Int_t kMaxBaskets0 = 10;

 protected:
  friend struct TreeIO;
  void InitBasket();
  /// Finds entry `entry` in its basket (loading it): its bytes and size. False when the entry
  /// is not on file yet. Throws FormatError on inconsistent tables.
  Bool_t LocateEntry(Long64_t entry, const char*& data, size_t& size);
  void WriteBasket();
  void LoadBasket(Int_t index);
  Int_t FindBasket(Long64_t entry) const;
  void PackLeaves(TBufferFile& b) const;
  void UnpackLeaves(const char* data, size_t entryBytes);
  /// Checks the leaves' sizes, lengths and offsets against the leaf list and lays them out in
  /// the bound buffer; throws FormatError naming the leaf at fault.
  void CheckLeaves();
  void GrowBasketTable();
  /// Rethrows a read error of entry `entry` as a FormatError naming file, tree, branch and
  /// entry (once: an error that already names them passes unchanged).
  [[noreturn]] void RethrowForEntry(const std::exception& e, Long64_t entry) const;

  EKind fKind = kLeafList;
  TTree* fTree = nullptr;
  std::vector<TBranch*> fBranches;
  std::vector<TLeaf*> fLeaves;
  char* fAddress = nullptr;
  Int_t fEntrySize = 0;

  // persistent members (TBranch version 13)
  Int_t fCompress = 1;
  Int_t fBasketSize = 32000;
  Int_t fEntryOffsetLen = 0;
  Int_t fWriteBasket = 0;
  Long64_t fEntryNumber = 0;
  Int_t fOffset = 0;
  Int_t fSplitLevel = 0;
  Long64_t fEntries = 0;
  Long64_t fFirstEntry = 0;
  Long64_t fTotBytes = 0;
  Long64_t fZipBytes = 0;
  std::vector<Int_t> fBasketBytes;
  std::vector<Long64_t> fBasketEntry;
  std::vector<Long64_t> fBasketSeek;
  TString fFileName;

  // writing state
  std::unique_ptr<TBufferFile> fBasket;
  std::vector<Int_t> fEntryOffsets;
  Int_t fBasketKeylen = 0;
  std::vector<std::vector<char>> fMemoryBaskets;  // trees without a file; baskets read from the tree record
  std::vector<Int_t> fMemoryKeylens;              // key length of each read record basket (entry-offset origin)
  Int_t fReadBaskets = 0;                         // baskets readable (read branches: the record's count too)

  // reading state
  Int_t fLoadedBasket = -1;
  std::vector<char> fReadBytes;
  std::vector<char> fRawBasket;  // the basket's bytes as on file, kept between baskets
  std::vector<Int_t> fReadOffsets;
  Int_t fReadKeylen = 0;
  Int_t fReadNevBufSize = 0;
  Int_t fReadLast = 0;
  Long64_t fFixedBytes = -1;  // bytes of the fixed-size leaves (set by CheckLeaves on first read)
  std::vector<Long64_t> fLeafAt;      // each leaf's offset in the bound buffer
  std::vector<Int_t> fCounterIndex;   // index of each counted leaf's counter in this branch (-1: none or elsewhere)
  Bool_t fCountBySize = kTRUE;        // the one counted leaf is last: its count follows from the entry size
  Int_t fFastSize = 0;        // element size of the one-scalar fast path (0: off)
  Int_t fFastOffset = 0;
  Bool_t fFastBool = kFALSE;
  Long64_t fFastFirst = 0;    // entries of the loaded basket: [first, end)
  Long64_t fFastEnd = 0;

  ClassDefOverride(TBranch, 13)
};

/// A branch holding one object of a registered class per entry (std::vector<T> or a class
/// with a dictionary), streamed whole.
class TBranchElement : public TBranch {
 public:
  TBranchElement() { fKind = kElement; }
  /// `address` is the object (or, with `addressIsPointer`, a pointer to the object pointer,
  /// dereferenced at every Fill).
  TBranchElement(TTree* tree, const char* name, const ROOT::IO::ClassCodec& codec, void* address,
                 Bool_t addressIsPointer, Int_t bufsize);
  ~TBranchElement() override;

  const char* GetClassName() const { return fClassName.Data(); }
  /// ROOT's branch type (0 member, 1 base-class node, 2 member-object node, 4 collection, 41
  /// collection member), the member's element index and streamer type, the class of the
  /// collection's elements (member branches) or of the collection (count branches).
  Int_t GetType() const { return fType; }
  Int_t GetID() const { return fID; }
  Int_t GetStreamerType() const { return fStreamerType; }
  const char* GetParentName() const { return fParentName.Data(); }
  const char* GetClonesName() const { return fClonesName.Data(); }
  /// The count branches written as fBranchCount and fBranchCount2 (null when none).
  const TBranchElement* GetBranchCount() const { return fCount; }
  const TBranchElement* GetBranchCount2() const { return fCount2; }
  const ROOT::IO::ClassCodec* GetCodec() const { return fCodec; }
  /// Binds an object (or a pointer to the object pointer: the object is created when null).
  void SetObjectAddress(void* address, Bool_t addressIsPointer);
  /// Splits the object of this (top-level) branch into one branch per member, as ROOT lays
  /// them out: member objects of splittable classes become nodes (fType 2), base classes nodes
  /// (fType 1) holding the base's members, std::vector<Record> members split collections (a
  /// count branch of fType 4 and one fType 41 branch per element member, the members of
  /// element objects and bases flattened into it; nested containers stay whole). Names are
  /// "<branch>.<member>..." (the base class name is not part of its members' names).
  void Split();
  /// Whether objects of `codec` can be split into member branches (as a top-level object or
  /// member object when `inCollection` is false, as elements of a split collection when true).
  static Bool_t CanSplit(const ROOT::IO::ClassCodec& codec, Bool_t inCollection = kFALSE);
  /// The leaf type code of a member branch of basic type written by ROOT for a class without
  /// dictionary here (fixed arrays and counted arrays included), or 0.
  char BasicCode() const;
  /// Binds a buffer for such a member branch (values are copied, no object is built).
  void SetRawAddress(void* address) { fAddress = static_cast<char*>(address); fRaw = kTRUE; }
  /// True for the top branch of a split object and for member-object and base-class nodes
  /// (no data).
  Bool_t IsSplitNode() const { return fID == -2 || fType == kObjectNode || fType == kBaseNode; }
  /// Branch types: base-class node, member-object node, a split collection's count branch and
  /// its element-member branches.
  static constexpr Int_t kBaseNode = 1;
  static constexpr Int_t kObjectNode = 2;
  static constexpr Int_t kSTLNode = 4;
  static constexpr Int_t kSTLMemberNode = 41;
  void SetAddress(void* address) override { SetObjectAddress(address, kFALSE); }
  Int_t Fill() override;
  Int_t GetEntry(Long64_t entry, Int_t getall = 0) override;

 protected:
  friend struct TreeIO;
  void* Object() const;
  void* MemberAddress() const;
  using MemberPath = std::vector<const ROOT::IO::MemberCodec*>;
  /// A new member branch of this branch's split layout (name, ids and types set, no leaf).
  TBranchElement* NewMember(const ROOT::IO::ClassCodec& holder, const std::string& name, Int_t id, Int_t type,
                            Int_t streamerType);
  void SplitMembers(const ROOT::IO::ClassCodec& codec, const std::string& prefix, const MemberPath& path);
  void SplitCollection(const ROOT::IO::ClassCodec& owner, const ROOT::IO::MemberCodec& m,
                       const ROOT::IO::ClassCodec& elements, const std::string& prefix, const MemberPath& path);
  void AddCollectionMembers(TBranchElement* node, const ROOT::IO::ClassCodec& holder,
                            const ROOT::IO::ClassCodec& elements, const std::string& prefix,
                            const MemberPath& elementPath);
  /// Connects the branches of a split object read from a file to the members of the object
  /// bound to the top branch, by name, through the layout the dictionary gives.
  void LinkSplit();
  static const ROOT::IO::ClassCodec* SplittableElements(const ROOT::IO::MemberCodec& m);
  /// The length of a counted member: its counter's value in the object that holds both.
  Long64_t CountOf(void* holder) const;
  Int_t FillCollection();
  Int_t GetCollectionEntry(Long64_t entry);
  Int_t ReadElementEntry(Long64_t entry, Int_t getall);
  Bool_t fRaw = kFALSE;                              // member branch bound to a plain buffer
  TBranchElement* fTop = nullptr;                    // top branch of the split object
  TBranchElement* fCount = nullptr;                  // count branch of a collection member; counter of a counted member
  TBranchElement* fCount2 = nullptr;                 // counter branch of a counted member of a collection element
  MemberPath fPath;                                  // members from the top object to this one (or its collection)
  MemberPath fElementPath;                           // members from a collection element to this one
  const ROOT::IO::MemberCodec* fCounter = nullptr;   // counter member of a counted member (same class)

  const ROOT::IO::ClassCodec* fCodec = nullptr;
  Bool_t fAddressIsPointer = kFALSE;
  void* fOwnedObject = nullptr;  // created for reading when the caller gave a null pointer

  // persistent members (TBranchElement version 10)
  TString fClassName;
  TString fParentName;
  TString fClonesName;
  UInt_t fCheckSum = 0;
  Short_t fClassVersion = 0;
  Int_t fID = -1;
  Int_t fType = 0;
  Int_t fStreamerType = -1;
  Int_t fMaximum = 0;

  ClassDefOverride(TBranchElement, 10)
};
