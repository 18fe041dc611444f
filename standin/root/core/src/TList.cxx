#include "TList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

ClassImp(TList)

namespace {

std::atomic<uint64_t> gLastStamp{0};

// The positions At() reached last on this thread, for the few lists it walks at once (a list
// of lists being written, say), each valid while its list keeps the stamp it had.
struct Cursor {
  uint64_t fStamp = 0;
  const void* fLink = nullptr;
  Int_t fIndex = 0;
};
constexpr int kCursors = 4;
thread_local Cursor tCursors[kCursors];
thread_local int tNextCursor = 0;

class SpinGuard {
 public:
  explicit SpinGuard(std::atomic_flag& flag) : fFlag(flag) {
    while (fFlag.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinGuard() { fFlag.clear(std::memory_order_release); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  std::atomic_flag& fFlag;
};

}  // namespace

TList::TList() { Touch(); }

void TList::Touch() { fStamp = gLastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

TList::TList(const TList& other) : TObject(other), fName(other.fName) {
  Touch();
  for (const Link* l = other.fFirst; l; l = l->fNext) InsertBefore(nullptr, l->fObject, l->fOption.Data());
}

TList& TList::operator=(const TList& other) {
  if (this != &other) {
    Clear();
    TObject::operator=(other);
    fName = other.fName;
    fOwner = kFALSE;
    for (const Link* l = other.fFirst; l; l = l->fNext) AddLast(l->fObject, l->fOption.Data());
  }
  return *this;
}

TList::~TList() {
  if (fOwner)
    Delete();
  else
    UnlinkAll();
  while (fIters) fIters->Detach();
}

void TList::InsertBefore(Link* next, TObject* obj, Option_t* opt) {
  Link* link = NewLink(obj, opt);
  Link* prev = next ? next->fPrev : fLast;
  link->fPrev = prev;
  link->fNext = next;
  (prev ? prev->fNext : fFirst) = link;
  (next ? next->fPrev : fLast) = link;
  ++fSize;
  if (next) Touch();  // indexes after the insertion point have moved (appending moves none)
  Linked(link);
}

void TList::Erase(Link* link) {
  {
    SpinGuard guard(fItersLock);
    for (TIter* it = fIters; it; it = it->fNextIter) it->Unlinking(link);
  }
  Unlinking(link);
  (link->fPrev ? link->fPrev->fNext : fFirst) = link->fNext;
  (link->fNext ? link->fNext->fPrev : fLast) = link->fPrev;
  --fSize;
  Touch();
  delete link;
}

void TList::UnlinkAll() {
  while (fLast) Erase(fLast);
}

void TList::AddLast(TObject* obj, Option_t* opt) {
  if (obj) InsertBefore(nullptr, obj, opt);
}

void TList::AddFirst(TObject* obj, Option_t* opt) {
  if (obj) InsertBefore(fFirst, obj, opt);
}

void TList::AddAt(TObject* obj, Int_t idx) {
  if (!obj) return;
  InsertBefore(idx <= 0 ? fFirst : LinkAt(idx), obj, "");
}

TObject* TList::Remove(TObject* obj) {
  Link* link = obj ? FindLink(obj) : nullptr;
  if (!link) return nullptr;
  Erase(link);
  return obj;
}

TObject* TList::RemoveAt(Int_t idx) {
  Link* link = LinkAt(idx);
  if (!link) return nullptr;
  TObject* obj = link->fObject;
  Erase(link);
  return obj;
}

TList::Link* TList::LinkAt(Int_t idx) const {
  if (idx < 0 || idx >= fSize) return nullptr;
  // Start from whichever known position is nearest: front, back or the last one asked for.
  Link* link = fFirst;
  Int_t at = 0;
  if (fSize - 1 - idx < idx) {
    link = fLast;
    at = fSize - 1;
  }
  Cursor* cursor = nullptr;
  for (Cursor& c : tCursors)
    if (c.fStamp == fStamp) cursor = &c;
  if (cursor && std::abs(cursor->fIndex - idx) < std::abs(at - idx)) {
    link = static_cast<Link*>(const_cast<void*>(cursor->fLink));
    at = cursor->fIndex;
  }
  for (; at < idx; ++at) link = link->fNext;
  for (; at > idx; --at) link = link->fPrev;
  if (!cursor) {
    cursor = &tCursors[tNextCursor];
    tNextCursor = (tNextCursor + 1) % kCursors;
  }
  *cursor = {fStamp, link, idx};
  return link;
}

TObject* TList::At(Int_t idx) const {
  const Link* link = LinkAt(idx);
  return link ? link->fObject : nullptr;
}

TObject* TList::After(const TObject* obj) const {
  const Link* link = FindLink(obj);
  return link && link->fNext ? link->fNext->fObject : nullptr;
}

TObject* TList::Before(const TObject* obj) const {
  const Link* link = FindLink(obj);
  return link && link->fPrev ? link->fPrev->fObject : nullptr;
}

Int_t TList::IndexOf(const TObject* obj) const {
  Int_t i = 0;
  for (const Link* l = fFirst; l; l = l->fNext, ++i)
    if (l->fObject == obj) return i;
  return -1;
}

Option_t* TList::GetOptionAt(Int_t idx) const {
  const Link* link = LinkAt(idx);
  return link ? link->fOption.Data() : "";
}

TList::Link* TList::FindLink(const TObject* obj) const {
  for (Link* l = fFirst; l; l = l->fNext)
    if (l->fObject == obj) return l;
  return nullptr;
}

TList::Link* TList::FindLinkByName(const char* name) const {
  for (Link* l = fFirst; l; l = l->fNext)
    if (std::strcmp(l->fObject->GetName(), name) == 0) return l;
  return nullptr;
}

TObject* TList::FindObject(const char* name) const {
  const Link* link = name ? FindLinkByName(name) : nullptr;
  return link ? link->fObject : nullptr;
}

TObject* TList::FindObject(const TObject* obj) const {
  for (const Link* l = fFirst; l; l = l->fNext)
    if (l->fObject->IsEqual(obj)) return l->fObject;
  return nullptr;
}

void TList::Clear(Option_t*) {
  if (fOwner)
    Delete();
  else
    UnlinkAll();
}

void TList::Delete(Option_t*) {
  // Out of the list first: the object's destructor may look for itself in it.
  while (fLast) {
    TObject* obj = fLast->fObject;
    Erase(fLast);
    delete obj;
  }
}

TList* TList::CloneInto(TList* copy, const char* newname) const {
  copy->fName = (newname && *newname) ? TString(newname) : fName;
  copy->SetOwner();
  for (const Link* l = fFirst; l; l = l->fNext)
    if (TObject* c = l->fObject->Clone()) copy->AddLast(c, l->fOption.Data());
  return copy;
}

TObject* TList::Clone(const char* newname) const {
  if (typeid(*this) != typeid(TList)) return TObject::Clone(newname);
  return CloneInto(new TList, newname);
}

void TList::Print(Option_t* option) const {
  for (const Link* l = fFirst; l; l = l->fNext) l->fObject->Print(option);
}

void TList::ls(Option_t* option) const {
  std::printf("OBJ: %s\t%s\t%s : %d entries\n", ClassName(), GetName(), GetTitle(), GetSize());
  for (const Link* l = fFirst; l; l = l->fNext) l->fObject->ls(option);
}

// ---- TIter ----

TIter::TIter(const TList* list, Bool_t dir) : fForward(dir) { Attach(list); }

TIter::TIter(const TIter& other)
    : fCurrent(other.fCurrent),
      fStarted(other.fStarted),
      fCurrentRemoved(other.fCurrentRemoved),
      fForward(other.fForward) {
  Attach(other.fList);
}

TIter& TIter::operator=(const TIter& other) {
  if (this != &other) {
    Detach();
    Attach(other.fList);
    fCurrent = other.fCurrent;
    fStarted = other.fStarted;
    fCurrentRemoved = other.fCurrentRemoved;
    fForward = other.fForward;
  }
  return *this;
}

TIter::~TIter() { Detach(); }

void TList::AttachIter(TIter* it) const {
  SpinGuard guard(fItersLock);
  it->fPrevIter = nullptr;
  it->fNextIter = fIters;
  if (fIters) fIters->fPrevIter = it;
  fIters = it;
}

void TList::DetachIter(TIter* it) const {
  SpinGuard guard(fItersLock);
  (it->fPrevIter ? it->fPrevIter->fNextIter : fIters) = it->fNextIter;
  if (it->fNextIter) it->fNextIter->fPrevIter = it->fPrevIter;
  it->fPrevIter = it->fNextIter = nullptr;
}

void TIter::Attach(const TList* list) {
  fList = list;
  if (list) list->AttachIter(this);
}

void TIter::Detach() {
  if (!fList) return;
  fList->DetachIter(this);
  fList = nullptr;
  fCurrent = nullptr;
  fStarted = kTRUE;  // a detached iterator is at its end
}

void TIter::Unlinking(const TList::Link* link) {
  if (fCurrent != link) return;
  // Step back so that the next call returns what followed the removed node.
  fCurrent = fForward ? link->fPrev : link->fNext;
  fStarted = fCurrent != nullptr;
  fCurrentRemoved = kTRUE;
}

TObject* TIter::Next() {
  fCurrentRemoved = kFALSE;
  if (!fList) return nullptr;
  if (!fStarted) {
    fCurrent = fForward ? fList->fFirst : fList->fLast;
    fStarted = kTRUE;
  } else if (fCurrent) {
    fCurrent = fForward ? fCurrent->fNext : fCurrent->fPrev;
  }
  return fCurrent ? fCurrent->fObject : nullptr;
}

Option_t* TIter::GetOption() const { return fCurrent && !fCurrentRemoved ? fCurrent->fOption.Data() : ""; }

void TIter::Reset() {
  fCurrent = nullptr;
  fStarted = kFALSE;
  fCurrentRemoved = kFALSE;
}
