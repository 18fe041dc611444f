// TROOT: the top in-memory directory (gROOT) and the process-wide lists of files, functions
// and canvases that other layers register in. Created on first use and never destroyed, so it
// is safe to use from static constructors and destructors.
#pragma once

#include "TDirectory.h"

class TROOT : public TDirectory {
 public:
  /// The single instance.
  static TROOT* Instance();

  /// The open files (not owned: files add and remove themselves).
  TList* GetListOfFiles() const { return fFiles; }
  /// Named functions (not owned: functions add and remove themselves).
  TList* GetListOfFunctions() const { return fFunctions; }
  /// Canvases (not owned).
  TList* GetListOfCanvases() const { return fCanvases; }
  /// The function called `name`, or nullptr.
  TObject* GetFunction(const char* name) const { return fFunctions->FindObject(name); }
  /// The open file called `name`, or nullptr.
  TObject* GetFile(const char* name) const { return fFiles->FindObject(name); }

  /// Searches the attached objects, then files, functions and canvases.
  TObject* FindObject(const char* name) const override;
  TObject* FindObject(const TObject* obj) const override { return TDirectory::FindObject(obj); }
  const char* GetPath() const override { return "Rint:/"; }

  /// Always batch: there is no interactive graphics.
  Bool_t IsBatch() const { return kTRUE; }
  void SetBatch(Bool_t = kTRUE) {}
  /// ROOT version whose behaviour and file format this stand-in follows.
  static const char* GetVersion() { return "6.30/06"; }
  static Int_t GetVersionInt() { return 63006; }

 private:
  TROOT();
  ~TROOT() override;

  TList* fFiles;
  TList* fFunctions;
  TList* fCanvases;

  ClassDefOverride(TROOT, 0)
};

#define gROOT (TROOT::Instance())
