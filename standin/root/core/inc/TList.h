// TList: an ordered list of TObject pointers, each with an option string; owns (deletes) its
// objects only after SetOwner(). TIter walks it ROOT-style: `while ((obj = next()))`.
#pragma once

#include <vector>

#include "TObject.h"
#include "TString.h"

class TList : public TObject {
 public:
  struct Entry {
    TObject* fObject;
    TString fOption;
  };
  class const_iterator {
   public:
    explicit const_iterator(std::vector<Entry>::const_iterator it) : fIt(it) {}
    TObject* operator*() const { return fIt->fObject; }
    const_iterator& operator++() { ++fIt; return *this; }
    bool operator==(const const_iterator& o) const { return fIt == o.fIt; }
    bool operator!=(const const_iterator& o) const { return fIt != o.fIt; }

   private:
    std::vector<Entry>::const_iterator fIt;
  };

  TList() = default;
  /// Copies the pointers (shallow) and the options; the copy does not own the objects.
  TList(const TList& other);
  TList& operator=(const TList& other);
  /// Deletes the objects when the list owns them.
  ~TList() override;

  const char* GetName() const override { return fName.Data(); }
  void SetName(const char* name) { fName = name; }

  /// Appends `obj` (null is ignored) with an optional option string.
  virtual void Add(TObject* obj) { AddLast(obj); }
  virtual void Add(TObject* obj, Option_t* opt) { AddLast(obj, opt); }
  virtual void AddLast(TObject* obj, Option_t* opt = "");
  virtual void AddFirst(TObject* obj, Option_t* opt = "");
  /// Inserts at `idx` (appends when idx is beyond the end).
  virtual void AddAt(TObject* obj, Int_t idx);
  /// Removes (without deleting) and returns `obj`, or nullptr when absent.
  virtual TObject* Remove(TObject* obj);
  TObject* RemoveAt(Int_t idx);

  /// The object at `idx`, or nullptr out of range.
  TObject* At(Int_t idx) const;
  TObject* First() const { return fEntries.empty() ? nullptr : fEntries.front().fObject; }
  TObject* Last() const { return fEntries.empty() ? nullptr : fEntries.back().fObject; }
  /// The object after `obj`, or nullptr.
  TObject* After(const TObject* obj) const;
  Int_t IndexOf(const TObject* obj) const;
  Int_t GetSize() const { return static_cast<Int_t>(fEntries.size()); }
  Int_t GetEntries() const { return GetSize(); }
  Bool_t IsEmpty() const { return fEntries.empty(); }
  /// The option string stored with the object at `idx` ("" out of range).
  Option_t* GetOptionAt(Int_t idx) const;
  TObject* FindObject(const char* name) const override;
  TObject* FindObject(const TObject* obj) const override;
  Bool_t Contains(const char* name) const { return FindObject(name) != nullptr; }
  Bool_t Contains(const TObject* obj) const { return FindObject(obj) != nullptr; }

  /// Removes all entries; deletes the objects too when the list owns them.
  void Clear(Option_t* option = "") override;
  /// Removes and deletes all objects.
  void Delete(Option_t* option = "") override;
  void SetOwner(Bool_t enable = kTRUE) { fOwner = enable; }
  Bool_t IsOwner() const { return fOwner; }
  Bool_t IsFolder() const override { return kTRUE; }

  /// A list holding clones of the objects, owning them.
  TObject* Clone(const char* newname = "") const override;
  void Print(Option_t* option = "") const override;
  void ls(Option_t* option = "") const override;

  const_iterator begin() const { return const_iterator(fEntries.begin()); }
  const_iterator end() const { return const_iterator(fEntries.end()); }

 private:
  TString fName;
  std::vector<Entry> fEntries;
  Bool_t fOwner = kFALSE;

  ClassDefOverride(TList, 5)
};

/// ROOT-style iterator: `TIter next(list); while (TObject* obj = next()) ...`.
class TIter {
 public:
  explicit TIter(const TList* list) : fList(list) {}
  /// The next object, or nullptr at the end.
  TObject* Next() { return (fList && fIndex < fList->GetSize()) ? fList->At(fIndex++) : nullptr; }
  TObject* operator()() { return Next(); }
  /// The option of the object last returned.
  Option_t* GetOption() const { return fList && fIndex > 0 ? fList->GetOptionAt(fIndex - 1) : ""; }
  void Reset() { fIndex = 0; }

 private:
  const TList* fList;
  Int_t fIndex = 0;
};
