// TLeaf: one typed column of a branch (ROOT's TLeafI, TLeafF, ... are this class with a type
// code). A leaf knows its element type, its fixed length (arrays "x[3]/D"), the leaf that
// counts a variable array ("x[n]/F") and its offset inside the branch's buffer; a counter
// leaf keeps the running maximum that readers use to size their buffers.
#pragma once

#include "TNamed.h"

class TBranch;

class TLeaf : public TNamed {
 public:
  TLeaf() = default;
  /// A leaf of `type` ('B','b','S','s','I','i','L','l','F','D','O','C'), `len` elements.
  TLeaf(TBranch* branch, const char* name, const char* title, char type, Int_t len);
  ~TLeaf() override = default;

  /// The type code as written after '/' in a leaf list.
  char GetTypeCode() const { return fTypeCode; }
  /// ROOT's class name of the leaf ("TLeafI" ...; "TLeafElement" for element branches).
  const char* GetLeafClassName() const;
  /// Bytes of one element.
  Int_t GetLenType() const { return fLenType; }
  /// Fixed number of elements (1 for scalars; per counted element for variable arrays).
  Int_t GetLen() const { return fLen; }
  Int_t GetOffset() const { return fOffset; }
  void SetOffset(Int_t offset) { fOffset = offset; }
  Bool_t IsUnsigned() const { return fIsUnsigned; }
  TLeaf* GetLeafCount() const { return fLeafCount; }
  void SetLeafCount(TLeaf* counter) { fLeafCount = counter; }
  TBranch* GetBranch() const { return fBranch; }
  void SetBranch(TBranch* b) { fBranch = b; }
  /// Largest value this leaf held (counter leaves), else 0.
  Long64_t GetMaximum() const { return fMaximum; }
  Long64_t GetMinimum() const { return fMinimum; }
  void UpdateRange(Long64_t value) {
    if (value > fMaximum) fMaximum = value;
  }
  /// The current value of an integer leaf at `address` (used for counters).
  Long64_t ReadCounter(const void* address) const;

  /// Marks the leaf as the TLeafElement of an element branch.
  void MakeElement() { fIsElement = kTRUE; }
  Bool_t IsElement() const { return fIsElement; }

  // TLeafElement fields (element branches).
  Int_t fID = -1;
  Int_t fType = -1;

  /// Type code of a ROOT class name "TLeafI" -> 'I' (signedness from `isUnsigned`); 0 if unknown.
  static char TypeCodeOfClass(const char* leafClass, Bool_t isUnsigned);
  /// Element size of a type code; 0 when the code is unknown.
  static Int_t SizeOfType(char type);

 private:
  friend struct TreeIO;
  Int_t fLen = 1;
  Int_t fLenType = 4;
  Int_t fOffset = 0;
  Bool_t fIsRange = kFALSE;
  Bool_t fIsUnsigned = kFALSE;
  TLeaf* fLeafCount = nullptr;
  char fTypeCode = 'I';
  Bool_t fIsElement = kFALSE;
  Long64_t fMinimum = 0;
  Long64_t fMaximum = 0;
  TBranch* fBranch = nullptr;

  ClassDefOverride(TLeaf, 2)
};
