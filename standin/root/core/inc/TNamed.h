// TNamed: a TObject with a name and a title; base of histograms, graphs and functions.
#pragma once

#include "TObject.h"
#include "TString.h"

class TNamed : public TObject {
 public:
  TNamed() = default;
  TNamed(const char* name, const char* title) : fName(name), fTitle(title) {}
  TNamed(const TString& name, const TString& title) : fName(name), fTitle(title) {}
  TNamed(const TNamed&) = default;
  TNamed& operator=(const TNamed&) = default;
  ~TNamed() override = default;

  const char* GetName() const override { return fName.Data(); }
  const char* GetTitle() const override { return fTitle.Data(); }
  virtual void SetName(const char* name) { fName = name; }
  virtual void SetTitle(const char* title = "") { fTitle = title; }
  virtual void SetNameTitle(const char* name, const char* title) {
    SetName(name);
    SetTitle(title);
  }
  /// A copy renamed `newname` when not empty. Derived classes override Clone; if one does not,
  /// this falls back to TObject::Clone rather than slicing the object.
  TObject* Clone(const char* newname = "") const override;
  void Copy(TObject& named) const override;
  void Clear(Option_t* option = "") override;
  void Print(Option_t* option = "") const override;
  void ls(Option_t* option = "") const override;
  ULong_t Hash() const override { return fName.Hash(); }

 protected:
  TString fName;   ///< object identifier
  TString fTitle;  ///< object title

  ClassDefOverride(TNamed, 1)
};
