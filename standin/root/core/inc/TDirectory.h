// TDirectory: an in-memory directory. It owns the objects attached to it (Append) and deletes
// them when it is destroyed or closed; an attached object that is deleted first detaches itself
// (Remove). The list is hashed by address and name, so attaching, detaching and finding by name
// cost O(1) per object. The I/O layer derives file directories from it and overrides Get,
// WriteTObject, Write, mkdir, GetListOfKeys and Close.
//
// gDirectory is the current directory of the calling thread (gROOT until something cd()s).
#pragma once

#include <vector>

#include "TList.h"
#include "TNamed.h"

class TFile;

class TDirectory : public TNamed {
 public:
  /// Saves the current directory and restores it when destroyed (gROOT if the saved directory
  /// has been deleted meanwhile).
  class TContext {
   public:
    TContext();
    /// Saves the current directory, then makes `newCurrent` current (when not null).
    explicit TContext(TDirectory* newCurrent);
    ~TContext();
    TContext(const TContext&) = delete;
    TContext& operator=(const TContext&) = delete;

   private:
    friend class TDirectory;
    TDirectory* fPrevious;
  };

  TDirectory();
  /// A directory named `name`; with a mother it is attached to (and owned by) the mother.
  TDirectory(const char* name, const char* title, Option_t* classname = "", TDirectory* mother = nullptr);
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;
  /// Deletes the attached objects, detaches from the mother and, when current, makes the
  /// mother (or gROOT) current.
  ~TDirectory() override;

  /// The calling thread's current directory (assignable through gDirectory).
  static TDirectory*& CurrentDirectory();

  /// Makes this directory current; always succeeds for an in-memory directory.
  virtual Bool_t cd();
  /// Makes the directory at `path` ("sub/dir", "/top", "..") current; false when absent.
  virtual Bool_t cd(const char* path);

  /// Attaches `obj` (owned from now on). With `replace`, an object of the same name is detached
  /// first (with a warning; it is not deleted).
  virtual void Append(TObject* obj, Bool_t replace = kFALSE);
  virtual void Add(TObject* obj, Bool_t replace = kFALSE) { Append(obj, replace); }
  /// Detaches `obj` without deleting it; returns it, or nullptr when it was not attached.
  virtual TObject* Remove(TObject* obj);

  /// The object at `namecycle` ("name", "sub/name", ";cycle" ignored in memory), or nullptr.
  virtual TObject* Get(const char* namecycle);
  /// Get() cast to T (nullptr when absent or of another class).
  template <class T>
  T* Get(const char* namecycle) {
    return dynamic_cast<T*>(Get(namecycle));
  }
  /// The attached object called `name`, or nullptr.
  TObject* FindObject(const char* name) const override;
  TObject* FindObject(const TObject* obj) const override;
  /// As FindObject, searching subdirectories too.
  virtual TObject* FindObjectAny(const char* name) const;

  /// The attached objects (the list the directory owns).
  virtual TList* GetList() const { return fList; }
  /// The keys of a file directory; nullptr in memory.
  virtual TList* GetListOfKeys() const { return nullptr; }
  virtual TFile* GetFile() const { return nullptr; }
  virtual TDirectory* GetMotherDir() const { return fMother; }
  TDirectory* GetMother() const { return fMother; }
  /// "top:/sub/dir" (gROOT's path is "Rint:/").
  virtual const char* GetPath() const;
  virtual Bool_t IsWritable() const { return kFALSE; }
  Bool_t IsFolder() const override { return kTRUE; }

  /// A new subdirectory `name` (a '/'-separated path creates the chain); with
  /// `returnExisting` an existing one is returned; nullptr (with an error) when the name is
  /// taken by another object or empty.
  virtual TDirectory* mkdir(const char* name, const char* title = "", Bool_t returnExisting = kFALSE);
  /// The subdirectory at `path`, or nullptr (with an error from `funcname` when `printError`).
  virtual TDirectory* GetDirectory(const char* path, Bool_t printError = kFALSE, const char* funcname = "GetDirectory");

  /// Stores `obj` under `name`: only file directories can; in memory it reports an error and
  /// returns 0.
  virtual Int_t WriteTObject(const TObject* obj, const char* name = nullptr, Option_t* option = "", Int_t bufsize = 0);
  /// Writes the attached objects (file directories); nothing to do in memory.
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
  /// Deletes every attached object.
  virtual void Close(Option_t* option = "");
  /// Detaches every attached object without deleting it.
  void Clear(Option_t* option = "") override;
  /// Deletes the attached objects matching `namecycle` ("" or "*" = all, "T*" = all).
  void Delete(const char* namecycle = "") override;
  void ls(Option_t* option = "") const override;
  void Print(Option_t* option = "") const override;

 protected:
  /// Deletes the attached objects (each is detached before it is deleted).
  void DeleteAttached();
  /// The last step of mkdir, once `name` is a single free name among the attached objects:
  /// creates the subdirectory (nullptr with an error when that cannot be done here).
  virtual TDirectory* MakeSubdirectory(const char* name, const char* title, Bool_t returnExisting);

  TDirectory* fMother = nullptr;  ///< directory holding this one (nullptr at the top)
  TList* fList = nullptr;         ///< attached objects (a THashList, owned)

 private:
  void Register(TContext* ctx) { fContexts.push_back(ctx); }
  void Unregister(TContext* ctx);

  mutable TString fPathBuffer;
  std::vector<TContext*> fContexts;  // contexts that will return here

  ClassDefOverride(TDirectory, 5)
};

#define gDirectory (TDirectory::CurrentDirectory())
