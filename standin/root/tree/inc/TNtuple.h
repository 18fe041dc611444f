// TNtuple: a tree of float columns, one branch per variable ("x:y:z").
#pragma once

#include <vector>

#include "TTree.h"

class TNtuple : public TTree {
 public:
  TNtuple();
  /// A tree with one float branch per ':'-separated name of `varlist`.
  TNtuple(const char* name, const char* title, const char* varlist, Int_t bufsize = 32000);
  ~TNtuple() override = default;

  /// Appends one entry from `x` (GetNvar() values).
  virtual Int_t Fill(const Float_t* x);
  /// Appends one entry from up to 15 values (missing ones are 0).
  Int_t Fill(Double_t x0, Double_t x1 = 0, Double_t x2 = 0, Double_t x3 = 0, Double_t x4 = 0, Double_t x5 = 0,
             Double_t x6 = 0, Double_t x7 = 0, Double_t x8 = 0, Double_t x9 = 0, Double_t x10 = 0, Double_t x11 = 0,
             Double_t x12 = 0, Double_t x13 = 0, Double_t x14 = 0);
  Int_t Fill() override { return TTree::Fill(); }
  Int_t GetNvar() const { return fNvar; }
  /// The values of the entry last read or filled.
  const Float_t* GetArgs() const { return fArgs.data(); }

 private:
  friend struct TreeIO;
  void BindColumns();
  Int_t fNvar = 0;
  std::vector<Float_t> fArgs;

  ClassDefOverride(TNtuple, 2)
};
