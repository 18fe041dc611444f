// TList: a doubly linked list of TObject pointers, each with an option string, kept in insertion
// order; owns (deletes) its objects only after SetOwner(). Adding and removing at either end are
// O(1); Remove(obj), FindObject and IndexOf scan from the front (THashList indexes them).
// At(i) walks from the nearest of front, back and the last position the calling thread asked
// for, so a loop over At(0), At(1), ... costs O(1) a step.
//
// TIter walks it ROOT-style, `while ((obj = next()))`, and stays valid whatever the loop body
// removes (the current object included) or appends: the list tells its live iterators.
// The range-for iterator is plain; use TIter when the loop body changes the list. As in ROOT, a
// list changed by one thread must not be read by another meanwhile; reading it (At, TIter, ...)
// from several threads at once is safe.
#pragma once

#include <atomic>
#include <cstdint>

#include "TObject.h"
#include "TString.h"

class TIter;

constexpr Bool_t kIterForward = kTRUE;
constexpr Bool_t kIterBackward = !kIterForward;

class TList : public TObject {
 public:
  /// What an entry holds: the object and the option it was added with.
  struct Entry {
    TObject* fObject;
    TString fOption;
  };

 protected:
  /// One node of the list. Derived lists extend it (see NewLink) to keep indexes.
  struct Link : Entry {
    Link(TObject* obj, Option_t* opt) : Entry{obj, opt ? opt : ""} {}
    virtual ~Link() = default;
    Link* fPrev = nullptr;
    Link* fNext = nullptr;
  };

 public:
  class const_iterator {
   public:
    explicit const_iterator(const Link* link) : fLink(link) {}
    TObject* operator*() const { return fLink->fObject; }
    const_iterator& operator++() {
      fLink = fLink->fNext;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return fLink == o.fLink; }
    bool operator!=(const const_iterator& o) const { return fLink != o.fLink; }

   private:
    const Link* fLink;
  };

  TList();
  /// Copies the pointers (shallow) and the options; the copy does not own the objects.
  TList(const TList& other);
  TList& operator=(const TList& other);
  /// Deletes the objects when the list owns them; iterators still walking it see its end.
  ~TList() override;

  const char* GetName() const override { return fName.Data(); }
  void SetName(const char* name) { fName = name; }

  /// Appends `obj` (null is ignored) with an optional option string.
  virtual void Add(TObject* obj) { AddLast(obj); }
  virtual void Add(TObject* obj, Option_t* opt) { AddLast(obj, opt); }
  virtual void AddLast(TObject* obj, Option_t* opt = "");
  virtual void AddFirst(TObject* obj, Option_t* opt = "");
  /// Inserts at `idx` (appends when idx is beyond the end, prepends when negative).
  virtual void AddAt(TObject* obj, Int_t idx);
  /// Removes (without deleting) the first entry holding this very object; returns `obj`, or
  /// nullptr when absent.
  virtual TObject* Remove(TObject* obj);
  /// Removes (without deleting) the entry at `idx`; returns its object, or nullptr out of range.
  TObject* RemoveAt(Int_t idx);

  /// The object at `idx`, or nullptr out of range.
  TObject* At(Int_t idx) const;
  TObject* First() const { return fFirst ? fFirst->fObject : nullptr; }
  TObject* Last() const { return fLast ? fLast->fObject : nullptr; }
  /// The object after `obj`, or nullptr (also when `obj` is absent).
  TObject* After(const TObject* obj) const;
  /// The object before `obj`, or nullptr (also when `obj` is absent).
  TObject* Before(const TObject* obj) const;
  /// Position of the first entry holding this very object, -1 when absent (a scan).
  Int_t IndexOf(const TObject* obj) const;
  /// Whether this very object (not merely an equal one) is in the list.
  Bool_t Holds(const TObject* obj) const { return FindLink(obj) != nullptr; }
  Int_t GetSize() const { return fSize; }
  Int_t GetEntries() const { return fSize; }
  Bool_t IsEmpty() const { return fSize == 0; }
  /// The option string stored with the object at `idx` ("" out of range).
  Option_t* GetOptionAt(Int_t idx) const;
  /// The first object (in list order) called `name`, or nullptr.
  TObject* FindObject(const char* name) const override;
  /// The first object (in list order) equal to `obj` (TObject::IsEqual), or nullptr.
  TObject* FindObject(const TObject* obj) const override;
  Bool_t Contains(const char* name) const { return FindObject(name) != nullptr; }
  Bool_t Contains(const TObject* obj) const { return FindObject(obj) != nullptr; }

  /// Removes all entries; deletes the objects too when the list owns them.
  void Clear(Option_t* option = "") override;
  /// Removes and deletes all objects, last first; each is out of the list before its
  /// destructor runs.
  void Delete(Option_t* option = "") override;
  void SetOwner(Bool_t enable = kTRUE) { fOwner = enable; }
  Bool_t IsOwner() const { return fOwner; }
  Bool_t IsFolder() const override { return kTRUE; }

  /// A list holding clones of the objects, owning them.
  TObject* Clone(const char* newname = "") const override;
  void Print(Option_t* option = "") const override;
  void ls(Option_t* option = "") const override;

  const_iterator begin() const { return const_iterator(fFirst); }
  const_iterator end() const { return const_iterator(nullptr); }

 protected:
  /// A new node for `obj`; derived lists return their own node type.
  virtual Link* NewLink(TObject* obj, Option_t* opt) const { return new Link(obj, opt); }
  /// Called once `link` is in the chain (fPrev/fNext set).
  virtual void Linked(Link* /*link*/) {}
  /// Called while `link` is still in the chain, just before it is taken out.
  virtual void Unlinking(Link* /*link*/) {}
  /// The first node holding this very object, or nullptr (a scan here).
  virtual Link* FindLink(const TObject* obj) const;
  /// The first node whose object is called `name`, or nullptr (a scan here).
  virtual Link* FindLinkByName(const char* name) const;
  Link* FirstLink() const { return fFirst; }
  /// Empties the list without deleting any object; derived destructors call it while their
  /// indexes still exist.
  void UnlinkAll();
  /// Fills `copy` (empty) with clones of the objects and makes it their owner; returns it.
  TList* CloneInto(TList* copy, const char* newname) const;

 private:
  friend class TIter;

  /// Links a new node for `obj` before `next` (nullptr: at the end).
  void InsertBefore(Link* next, TObject* obj, Option_t* opt);
  /// Takes `link` out of the chain, moves iterators standing on it, and frees it.
  void Erase(Link* link);
  Link* LinkAt(Int_t idx) const;
  /// Gives the contents a new process-wide stamp: positions remembered for older contents
  /// (or for another list) are no longer trusted.
  void Touch();
  void AttachIter(TIter* it) const;
  void DetachIter(TIter* it) const;

  TString fName;
  Link* fFirst = nullptr;
  Link* fLast = nullptr;
  Int_t fSize = 0;
  Bool_t fOwner = kFALSE;
  uint64_t fStamp = 0;                        // identifies the current contents (see Touch)
  mutable TIter* fIters = nullptr;            // live iterators over this list
  mutable std::atomic_flag fItersLock;        // guards fIters (iterators of concurrent readers)

  ClassDefOverride(TList, 5)
};

/// ROOT-style iterator: `TIter next(list); while (TObject* obj = next()) ...`. The loop body may
/// remove any object (the current one included) or add objects; added objects not yet passed
/// are visited.
class TIter {
 public:
  explicit TIter(const TList* list, Bool_t dir = kIterForward);
  TIter(const TIter& other);
  TIter& operator=(const TIter& other);
  ~TIter();

  /// The next object, or nullptr at the end.
  TObject* Next();
  TObject* operator()() { return Next(); }
  /// The option of the object last returned ("" when it has been removed since).
  Option_t* GetOption() const;
  /// Starts again from the first (backward: last) object.
  void Reset();
  const TList* GetCollection() const { return fList; }

 private:
  friend class TList;
  void Attach(const TList* list);
  void Detach();
  /// The list is about to free `link`.
  void Unlinking(const TList::Link* link);

  const TList* fList = nullptr;
  const TList::Link* fCurrent = nullptr;  // node last returned (or the one before it, if removed)
  Bool_t fStarted = kFALSE;
  Bool_t fCurrentRemoved = kFALSE;
  Bool_t fForward = kIterForward;
  TIter* fPrevIter = nullptr;  // the list's chain of live iterators
  TIter* fNextIter = nullptr;
};
