// TTree: a table of entries stored in branches. A tree belongs to the directory current when
// it was made (a file directory: baskets go to that file; gROOT: everything stays in memory)
// and is deleted with it. Branch styles: leaf lists ("a/I:b/F"), typed scalars (with "[N]" in
// the name for fixed arrays), std::vector<T>, and objects of registered classes (split into
// member branches as ROOT splits them, or streamed whole). Fill() reads every bound address at
// the time of the call.
//
// Reading: SetBranchAddress binds memory (checking the type), GetEntry(n) fills it.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "RootIO/Codec.h"
#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TBranch.h"
#include "TDirectory.h"
#include "TLeaf.h"
#include "TList.h"
#include "TNamed.h"

namespace ROOT {
namespace Internal {
template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};

/// The leaf type code of a fundamental type ('I' for int ...); 0 for other types.
template <class T>
constexpr char LeafTypeCode() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) return 'O';
  else if constexpr (std::is_same_v<U, float>) return 'F';
  else if constexpr (std::is_same_v<U, double>) return 'D';
  else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return sizeof(U) == 1 ? 'B' : sizeof(U) == 2 ? 'S' : sizeof(U) == 4 ? 'I' : 'L';
  } else if constexpr (std::is_integral_v<U>) {
    return sizeof(U) == 1 ? 'b' : sizeof(U) == 2 ? 's' : sizeof(U) == 4 ? 'i' : 'l';
  } else {
    return 0;
  }
}
}  // namespace Internal
}  // namespace ROOT

class TTree : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
 public:
  /// SetBranchAddress results (ROOT's codes).
  enum ESetBranchAddressStatus {
    kMissingBranch = -5,
    kInternalError = -4,
    kMismatch = -2,
    kClassMismatch = -1,
    kMatch = 0,
    kVoidPtr = 4
  };

  TTree();
  /// A tree attached to the current directory.
  TTree(const char* name, const char* title, Int_t splitlevel = 99);
  /// Deletes the branches; detaches from the directory.
  ~TTree() override;

  // ---- building ----
  /// A leaf-list branch. Codes: B b S s I i L l F D O C; "x[3]/F" fixed array; "x[n]/F"
  /// counted by leaf n declared earlier (in this or another branch of the tree).
  TBranch* Branch(const char* name, void* address, const char* leaflist, Int_t bufsize = 32000);
  /// The same for a struct: the leaves are packed without padding (ROOT's rule), so a leaf
  /// list that does not match the struct's layout draws a warning: a leaf at a packed offset
  /// the struct would not align it to, or a packed size other than sizeof(T) once rounded up
  /// to the struct's alignment (values would be taken from the wrong place or from beyond the
  /// object). Variable-size leaf lists are not checked; a plain void* is never checked.
  template <class T>
  TBranch* Branch(const char* name, T* address, const char* leaflist, Int_t bufsize = 32000) {
    TBranch* b = Branch(name, static_cast<void*>(address), leaflist, bufsize);
    if constexpr (std::is_class_v<T>) CheckLeafListSize(b, sizeof(T), alignof(T));
    return b;
  }
  /// Typed scalar (fundamental T; a name "x[N]" makes an N-array of T), std::vector<T>, or
  /// an object of a registered class T.
  template <class T>
  TBranch* Branch(const char* name, T* obj, Int_t bufsize = 32000, Int_t splitlevel = 99) {
    if constexpr (ROOT::Internal::LeafTypeCode<T>() != 0) {
      return BranchTyped(name, obj, ROOT::Internal::LeafTypeCode<T>(), bufsize);
    } else {
      return BranchObject(name, ROOT::IO::FindCodec(typeid(T)), typeid(T).name(), obj, kFALSE, bufsize, splitlevel);
    }
  }
  /// Pointer form: the pointer is dereferenced at every Fill.
  template <class T>
  TBranch* Branch(const char* name, T** obj, Int_t bufsize = 32000, Int_t splitlevel = 99) {
    return BranchObject(name, ROOT::IO::FindCodec(typeid(T)), typeid(T).name(), obj, kTRUE, bufsize, splitlevel);
  }
  /// Object branch by class name; `addobj` is the address of the object pointer (T**). With
  /// `splitlevel` > 0, a class with a generated dictionary (and TVector3/TLorentzVector) is
  /// split into one branch per member ("name.member"); otherwise it is streamed whole.
  TBranch* Branch(const char* name, const char* classname, void* addobj, Int_t bufsize = 32000,
                  Int_t splitlevel = 99);

  /// Appends one entry from every branch's bound address; returns the bytes added.
  virtual Int_t Fill();
  virtual Long64_t GetEntries() const { return fEntries; }
  Long64_t GetEntriesFast() const { return fEntries; }

  /// Flushes the baskets and writes the tree header into the current directory (gDirectory).
  Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) const override;
  /// Writes all baskets being filled.
  void FlushBaskets();
  /// Saves the tree into its own directory (as TTree::AutoSave("SaveSelf") does).
  Long64_t AutoSave(Option_t* option = "");

  // ---- lookup ----
  virtual TBranch* GetBranch(const char* name);
  virtual TLeaf* GetLeaf(const char* name);
  /// The top-level branches (not owned by the list).
  TList* GetListOfBranches() { return &fBranchList; }
  /// All leaves in order of creation (not owned by the list).
  TList* GetListOfLeaves() { return &fLeafList; }
  TDirectory* GetDirectory() const { return fDirectory; }
  /// Moves the tree to `dir` (nullptr: no directory; the caller owns the tree).
  virtual void SetDirectory(TDirectory* dir);
  Long64_t GetTotBytes() const { return fTotBytes; }
  Long64_t GetZipBytes() const { return fZipBytes; }

  // ---- friends ----
  /// Records `treename` (a tree of the same file) as a friend; entries pair by number.
  virtual TObject* AddFriend(const char* treename, const char* filename = "");
  /// The friend tree names recorded with AddFriend.
  const std::vector<std::string>& GetFriendNames() const { return fFriendNames; }

  // ---- reading ----
  /// Binds `add` (no type check). Returns kMatch, or kMissingBranch with an error line.
  virtual Int_t SetBranchAddress(const char* bname, void* add, TBranch** ptr = nullptr);
  /// Binds a fundamental-type buffer, refusing a type other than the leaf's (kMismatch).
  template <class T>
  Int_t SetBranchAddress(const char* bname, T* add, TBranch** ptr = nullptr) {
    if constexpr (ROOT::Internal::LeafTypeCode<T>() != 0) {
      return SetBranchAddressTyped(bname, add, ROOT::Internal::LeafTypeCode<T>(), ptr);
    } else {
      return SetBranchAddressObject(bname, add, ROOT::IO::FindCodec(typeid(T)), kFALSE, ptr);
    }
  }
  /// Binds an object pointer (vectors, classes); a null pointer gets a new object that the
  /// tree owns.
  template <class T>
  Int_t SetBranchAddress(const char* bname, T** add, TBranch** ptr = nullptr) {
    return SetBranchAddressObject(bname, add, ROOT::IO::FindCodec(typeid(T)), kTRUE, ptr);
  }
  /// Reads entry `entry` into the bound addresses; returns the bytes read, 0 when `entry` is
  /// out of range (buffers unchanged). Prints an error and returns -1 on a corrupt basket.
  virtual Int_t GetEntry(Long64_t entry, Int_t getall = 0);
  Long64_t GetReadEntry() const { return fReadEntry; }

  void Print(Option_t* option = "") const override;
  void SetAutoSave(Long64_t autos = -300000000) { fAutoSave = autos; }
  void SetAutoFlush(Long64_t autof = -30000000) { fAutoFlush = autof; }
  Int_t GetDefaultEntryOffsetLen() const { return fDefaultEntryOffsetLen; }

 protected:
  friend struct TreeIO;
  friend class TBranch;
  friend class TChain;
  TBranch* BranchTyped(const char* name, void* address, char type, Int_t bufsize);
  /// Warns when leaf-list branch `b` does not pack into an object of `objectSize` bytes aligned
  /// to `alignment`.
  void CheckLeafListSize(const TBranch* b, size_t objectSize, size_t alignment) const;
  // Binding entry points (TChain records the bindings and replays them on each file).
  TBranch* BranchObject(const char* name, const ROOT::IO::ClassCodec* codec, const char* typeName, void* address,
                        Bool_t addressIsPointer, Int_t bufsize, Int_t splitlevel = 0);
  virtual Int_t SetBranchAddressTyped(const char* bname, void* add, char type, TBranch** ptr);
  virtual Int_t SetBranchAddressObject(const char* bname, void* add, const ROOT::IO::ClassCodec* codec,
                                       Bool_t isPointer, TBranch** ptr);
  void AddBranch(TBranch* branch);
  /// The leaf called `name` in any branch, or nullptr (counters of variable arrays).
  TLeaf* FindLeafAnywhere(const std::string& name) const;

  std::vector<TBranch*> fBranches;  // owned
  std::vector<TLeaf*> fOrphanLeaves;  // read leaves no branch lists (a counter met only inside another leaf); owned
  TList fBranchList;
  TList fLeafList;
  TDirectory* fDirectory = nullptr;
  std::vector<std::string> fFriendNames;
  Long64_t fReadEntry = -1;

  // persistent members (TTree version 20)
  Long64_t fEntries = 0;
  Long64_t fTotBytes = 0;
  Long64_t fZipBytes = 0;
  Long64_t fSavedBytes = 0;
  Long64_t fFlushedBytes = 0;
  Double_t fWeight = 1;
  Int_t fTimerInterval = 0;
  Int_t fScanField = 25;
  Int_t fUpdate = 0;
  Int_t fDefaultEntryOffsetLen = 1000;
  Long64_t fMaxEntries = 1000000000000LL;
  Long64_t fMaxEntryLoop = 1000000000000LL;
  Long64_t fMaxVirtualSize = 0;
  Long64_t fAutoSave = -300000000;
  Long64_t fAutoFlush = -30000000;
  Long64_t fEstimate = 1000000;
  Int_t fSplitLevel = 99;

  ClassDefOverride(TTree, 20)
};
