#include "TList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <typeinfo>

ClassImp(TList)

TList::TList(const TList& other) : TObject(other), fName(other.fName), fEntries(other.fEntries) {}

TList& TList::operator=(const TList& other) {
  if (this != &other) {
    Clear();
    TObject::operator=(other);
    fName = other.fName;
    fEntries = other.fEntries;
    fOwner = kFALSE;
  }
  return *this;
}

TList::~TList() { Clear(); }

void TList::AddLast(TObject* obj, Option_t* opt) {
  if (obj) fEntries.push_back({obj, opt});
}

void TList::AddFirst(TObject* obj, Option_t* opt) {
  if (obj) fEntries.insert(fEntries.begin(), {obj, opt});
}

void TList::AddAt(TObject* obj, Int_t idx) {
  if (!obj) return;
  if (idx < 0 || idx >= GetSize()) {
    AddLast(obj);
    return;
  }
  fEntries.insert(fEntries.begin() + idx, {obj, ""});
}

TObject* TList::Remove(TObject* obj) {
  auto it = std::find_if(fEntries.begin(), fEntries.end(), [obj](const Entry& e) { return e.fObject == obj; });
  if (it == fEntries.end()) return nullptr;
  fEntries.erase(it);
  return obj;
}

TObject* TList::RemoveAt(Int_t idx) {
  if (idx < 0 || idx >= GetSize()) return nullptr;
  TObject* obj = fEntries[static_cast<size_t>(idx)].fObject;
  fEntries.erase(fEntries.begin() + idx);
  return obj;
}

TObject* TList::At(Int_t idx) const {
  return (idx < 0 || idx >= GetSize()) ? nullptr : fEntries[static_cast<size_t>(idx)].fObject;
}

TObject* TList::After(const TObject* obj) const {
  Int_t i = IndexOf(obj);
  return i < 0 ? nullptr : At(i + 1);
}

Int_t TList::IndexOf(const TObject* obj) const {
  for (size_t i = 0; i < fEntries.size(); ++i)
    if (fEntries[i].fObject == obj) return static_cast<Int_t>(i);
  return -1;
}

Option_t* TList::GetOptionAt(Int_t idx) const {
  return (idx < 0 || idx >= GetSize()) ? "" : fEntries[static_cast<size_t>(idx)].fOption.Data();
}

TObject* TList::FindObject(const char* name) const {
  if (!name) return nullptr;
  for (const Entry& e : fEntries)
    if (std::strcmp(e.fObject->GetName(), name) == 0) return e.fObject;
  return nullptr;
}

TObject* TList::FindObject(const TObject* obj) const {
  for (const Entry& e : fEntries)
    if (e.fObject->IsEqual(obj)) return e.fObject;
  return nullptr;
}

void TList::Clear(Option_t*) {
  if (fOwner) {
    Delete();
    return;
  }
  fEntries.clear();
}

void TList::Delete(Option_t*) {
  // Detach each object before deleting it: its destructor may look for itself in the list.
  while (!fEntries.empty()) {
    TObject* obj = fEntries.back().fObject;
    fEntries.pop_back();
    delete obj;
  }
}

TObject* TList::Clone(const char* newname) const {
  if (typeid(*this) != typeid(TList)) return TObject::Clone(newname);
  auto* copy = new TList;
  copy->fName = (newname && *newname) ? TString(newname) : fName;
  copy->SetOwner();
  for (const Entry& e : fEntries)
    if (TObject* c = e.fObject->Clone()) copy->AddLast(c, e.fOption.Data());
  return copy;
}

void TList::Print(Option_t* option) const {
  for (const Entry& e : fEntries) e.fObject->Print(option);
}

void TList::ls(Option_t* option) const {
  std::printf("OBJ: TList\t%s\t%s : %d entries\n", GetName(), GetTitle(), GetSize());
  for (const Entry& e : fEntries) e.fObject->ls(option);
}
