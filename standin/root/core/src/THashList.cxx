#include "THashList.h"

#include <cstring>
#include <typeinfo>

ClassImp(THashList)

namespace {
enum { kByPointer = 0, kByName = 1 };
enum { kPrev = 0, kNext = 1 };
}  // namespace

struct THashList::HashLink : TList::Link {
  using Link::Link;
  HashLink* fSame[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};  // [slot][kPrev/kNext]
  const std::string* fName = nullptr;                                // key in fByName
};

namespace {

// Puts `link`, already in the list, into `chain` at its list position (`last`: it follows every
// node of the chain). The usual cases (chain empty, link at either end of the list) are O(1); an
// insertion in the middle next to objects of the same key looks back for the nearest one.
template <class Chain, class Link, class SameKey>
void Hook(Chain& chain, Link* link, int slot, SameKey sameKey, bool last) {
  Link* after = nullptr;  // chain node that precedes `link`; nullptr: `link` goes first
  if (chain.fFirst && (last || !link->fNext)) {
    after = chain.fLast;
  } else if (chain.fFirst) {
    for (auto* l = link->fPrev; l; l = l->fPrev)
      if (sameKey(static_cast<Link*>(l))) {
        after = static_cast<Link*>(l);
        break;
      }
  }
  Link* before = after ? after->fSame[slot][kNext] : chain.fFirst;
  link->fSame[slot][kPrev] = after;
  link->fSame[slot][kNext] = before;
  (after ? after->fSame[slot][kNext] : chain.fFirst) = link;
  (before ? before->fSame[slot][kPrev] : chain.fLast) = link;
}

// Takes `link` out of `chain`; returns whether the chain is now empty.
template <class Chain, class Link>
bool Unhook(Chain& chain, Link* link, int slot) {
  Link* prev = link->fSame[slot][kPrev];
  Link* next = link->fSame[slot][kNext];
  (prev ? prev->fSame[slot][kNext] : chain.fFirst) = next;
  (next ? next->fSame[slot][kPrev] : chain.fLast) = prev;
  link->fSame[slot][kPrev] = link->fSame[slot][kNext] = nullptr;
  return chain.fFirst == nullptr;
}

const char* NameOf(const TObject* obj) {
  const char* name = obj->GetName();
  return name ? name : "";
}

}  // namespace

THashList::THashList(const THashList& other) : TList() { *this = other; }

THashList& THashList::operator=(const THashList& other) {
  // Only the entries are copied: the indexes are rebuilt as they are added.
  TList::operator=(other);
  return *this;
}

THashList::~THashList() {
  // Empty it while the indexes still exist (TList's destructor no longer sees this class).
  Clear();
}

TList::Link* THashList::NewLink(TObject* obj, Option_t* opt) const { return new HashLink(obj, opt); }

void THashList::HookName(HashLink* link, bool last) {
  const std::string_view name = NameOf(link->fObject);
  auto it = fByName.find(name);
  if (it == fByName.end()) it = fByName.emplace(std::string(name), Chain()).first;
  link->fName = &it->first;  // map keys do not move
  Hook(it->second, link, kByName, [key = link->fName](const HashLink* l) { return l->fName == key; }, last);
}

void THashList::UnhookName(HashLink* link) {
  auto it = fByName.find(*link->fName);
  if (Unhook(it->second, link, kByName)) fByName.erase(it);
  link->fName = nullptr;
}

void THashList::Linked(Link* base) {
  auto* link = static_cast<HashLink*>(base);
  Hook(fByPointer[link->fObject], link, kByPointer,
       [obj = link->fObject](const HashLink* l) { return l->fObject == obj; }, false);
  HookName(link, false);
}

void THashList::Unlinking(Link* base) {
  auto* link = static_cast<HashLink*>(base);
  auto it = fByPointer.find(link->fObject);
  if (Unhook(it->second, link, kByPointer)) fByPointer.erase(it);
  UnhookName(link);
}

TList::Link* THashList::FindLink(const TObject* obj) const {
  auto it = fByPointer.find(obj);
  return it == fByPointer.end() ? nullptr : it->second.fFirst;
}

TList::Link* THashList::FindLinkByName(const char* name) const {
  auto it = fByName.find(std::string_view(name));
  if (it == fByName.end()) return nullptr;
  // A node renamed since it was added no longer answers to its old name.
  for (HashLink* l = it->second.fFirst; l; l = l->fSame[kByName][kNext])
    if (std::strcmp(NameOf(l->fObject), name) == 0) return l;
  return nullptr;
}

TObject* THashList::FindObject(const TObject* obj) const {
  if (!obj) return nullptr;
  // Equal objects share a name (TObject::IsEqual is identity, TObjString compares the text).
  auto it = fByName.find(std::string_view(NameOf(obj)));
  if (it != fByName.end())
    for (HashLink* l = it->second.fFirst; l; l = l->fSame[kByName][kNext])
      if (l->fObject->IsEqual(obj)) return l->fObject;
  const Link* self = FindLink(obj);
  return self ? self->fObject : nullptr;
}

void THashList::Rehash(Int_t) {
  fByName.clear();
  for (Link* l = FirstLink(); l; l = l->fNext) {
    auto* link = static_cast<HashLink*>(l);
    link->fSame[kByName][kPrev] = link->fSame[kByName][kNext] = nullptr;
    HookName(link, true);
  }
}

TObject* THashList::Clone(const char* newname) const {
  if (typeid(*this) != typeid(THashList)) return TObject::Clone(newname);
  return CloneInto(new THashList, newname);
}
