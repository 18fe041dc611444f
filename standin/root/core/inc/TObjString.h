// TObjString: a TString held as a TObject (its name is the string).
#pragma once

#include "TObject.h"
#include "TString.h"

class TObjString : public TObject {
 public:
  TObjString(const char* s = "") : fString(s) {}
  TObjString(const TObjString&) = default;
  TObjString& operator=(const TObjString&) = default;
  ~TObjString() override = default;

  const char* GetName() const override { return fString.Data(); }
  const TString& GetString() const { return fString; }
  TString& String() { return fString; }
  void SetString(const char* s) { fString = s; }
  TObject* Clone(const char* newname = "") const override;
  Bool_t IsEqual(const TObject* obj) const override;
  ULong_t Hash() const override { return fString.Hash(); }
  void Print(Option_t* option = "") const override;

 private:
  TString fString;  ///< wrapped string

  ClassDefOverride(TObjString, 1)
};
