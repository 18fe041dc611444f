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
  Chain* fChain[2] = {nullptr, nullptr};                             // [slot]; map values do not move
};

namespace {

// The chain of `key` in `map`, made on first use; `empty` counts the map's empty chains.
template <class Map, class Key>
auto& ChainFor(Map& map, Key&& key, size_t& empty) {
  auto [it, inserted] = map.try_emplace(std::forward<Key>(key));
  if (!inserted && !it->second.fFirst) --empty;
  return it->second;
}

// Puts `link`, already in the list, into `chain` at its list position (`last`: it follows every
// node of the chain). The usual cases (chain empty, link at either end of the list) are O(1); an
// insertion in the middle next to nodes of the same key looks back for the nearest one.
template <class Chain, class Link>
void Hook(Chain& chain, Link* link, int slot, bool last) {
  Link* after = nullptr;  // chain node that precedes `link`; nullptr: `link` goes first
  if (chain.fFirst && (last || !link->fNext)) {
    after = chain.fLast;
  } else if (chain.fFirst) {
    for (auto* l = link->fPrev; l; l = l->fPrev)
      if (static_cast<Link*>(l)->fChain[slot] == &chain) {
        after = static_cast<Link*>(l);
        break;
      }
  }
  Link* before = after ? after->fSame[slot][kNext] : chain.fFirst;
  link->fSame[slot][kPrev] = after;
  link->fSame[slot][kNext] = before;
  (after ? after->fSame[slot][kNext] : chain.fFirst) = link;
  (before ? before->fSame[slot][kPrev] : chain.fLast) = link;
  link->fChain[slot] = &chain;
}

// Takes `link` out of its chain; returns whether the chain is now empty.
template <class Link>
bool Unhook(Link* link, int slot) {
  auto& chain = *link->fChain[slot];
  Link* prev = link->fSame[slot][kPrev];
  Link* next = link->fSame[slot][kNext];
  (prev ? prev->fSame[slot][kNext] : chain.fFirst) = next;
  (next ? next->fSame[slot][kPrev] : chain.fLast) = prev;
  link->fSame[slot][kPrev] = link->fSame[slot][kNext] = nullptr;
  link->fChain[slot] = nullptr;
  return chain.fFirst == nullptr;
}

// Drops the empty chains once they are half of the map: O(1) amortised per removal.
template <class Map>
void SweepIfMostlyEmpty(Map& map, size_t& empty) {
  if (empty < 64 || 2 * empty < map.size()) return;
  std::erase_if(map, [](const auto& entry) { return entry.second.fFirst == nullptr; });
  empty = 0;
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

void THashList::IndexName(HashLink* link, bool last) {
  Hook(ChainFor(fByName, std::string(NameOf(link->fObject)), fEmptyChains[kByName]), link, kByName, last);
}

void THashList::Index(HashLink* link, bool last) {
  Hook(ChainFor(fByPointer, link->fObject, fEmptyChains[kByPointer]), link, kByPointer, last);
  IndexName(link, last);
}

void THashList::Unindex(HashLink* link) {
  if (Unhook(link, kByPointer)) SweepIfMostlyEmpty(fByPointer, ++fEmptyChains[kByPointer]);
  if (Unhook(link, kByName)) SweepIfMostlyEmpty(fByName, ++fEmptyChains[kByName]);
}

void THashList::Linked(Link* link) { Index(static_cast<HashLink*>(link), false); }

void THashList::Unlinking(Link* link) { Unindex(static_cast<HashLink*>(link)); }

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
  fEmptyChains[kByName] = 0;
  for (Link* l = FirstLink(); l; l = l->fNext) {
    auto* link = static_cast<HashLink*>(l);
    link->fSame[kByName][kPrev] = link->fSame[kByName][kNext] = nullptr;
    IndexName(link, true);
  }
}

TObject* THashList::Clone(const char* newname) const {
  if (typeid(*this) != typeid(THashList)) return TObject::Clone(newname);
  return CloneInto(new THashList, newname);
}
