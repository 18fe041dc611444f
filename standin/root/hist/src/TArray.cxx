#include "TArray.h"

#include "TArrayD.h"
#include "TArrayF.h"
#include "TArrayI.h"
#include "TError.h"

ClassImp(TArray)
ClassImp(TArrayD)
ClassImp(TArrayF)
ClassImp(TArrayI)

Bool_t TArray::BoundsOk(const char* where, Int_t i) const {
  if (i >= 0 && i < fN) return kTRUE;
  ::Error(where, "index %d out of bounds (size: %d)", i, fN);
  return kFALSE;
}
