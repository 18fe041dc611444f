// THashList: a TList with two hash indexes, by object address and by name, so that Remove(obj),
// Holds, After/Before and FindObject(name) cost O(1) on average however long the list is.
// Order, duplicates and options behave as in TList: FindObject(name) is the first object of
// that name in list order.
//
// An object is indexed under the name it had when added. Rename an object only while it is out
// of the list (as TH1::SetName does with its directory), or call Rehash() afterwards.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "TList.h"

class THashList : public TList {
 public:
  THashList() = default;
  /// ROOT's (capacity, rehash level) constructor; both are hints without effect here.
  explicit THashList(Int_t /*capacity*/, Int_t /*rehash*/ = 0) {}
  /// Copies the pointers (shallow) and the options; the copy does not own the objects.
  THashList(const THashList& other);
  THashList& operator=(const THashList& other);
  ~THashList() override;

  /// The first object (in list order) equal to `obj`: one of the same name, or `obj` itself.
  TObject* FindObject(const TObject* obj) const override;
  using TList::FindObject;
  /// Re-indexes every object under its current name (after renaming objects in the list).
  void Rehash(Int_t newCapacity = 0);

  /// A hashed list holding clones of the objects, owning them.
  TObject* Clone(const char* newname = "") const override;

 protected:
  Link* NewLink(TObject* obj, Option_t* opt) const override;
  void Linked(Link* link) override;
  void Unlinking(Link* link) override;
  Link* FindLink(const TObject* obj) const override;
  Link* FindLinkByName(const char* name) const override;

 private:
  struct HashLink;
  /// The nodes sharing one key, in list order, chained through HashLink::fSame[slot]. Chains
  /// left empty by removals stay in their map until they are half of it (then swept), so that
  /// a removal needs no look-up.
  struct Chain {
    HashLink* fFirst = nullptr;
    HashLink* fLast = nullptr;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  /// Puts `link` (already in the list) into the chains of its object and of its object's
  /// current name (`last`: no later node has that name).
  void Index(HashLink* link, bool last);
  /// Takes `link` out of its chains.
  void Unindex(HashLink* link);
  void IndexName(HashLink* link, bool last);

  std::unordered_map<const TObject*, Chain> fByPointer;
  std::unordered_map<std::string, Chain, NameHash, std::equal_to<>> fByName;
  size_t fEmptyChains[2] = {0, 0};  // per map (by pointer, by name)

  ClassDefOverride(THashList, 0)
};
