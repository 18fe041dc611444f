// TArrayI: an array of Int_t (histogram contents, bin edges, sums of squared weights).
#pragma once

#include "TArrayT.h"

class TArrayI : public TArrayT<Int_t> {
 public:
  using TArrayT<Int_t>::TArrayT;
  TArrayI() = default;

  ClassDefOverride(TArrayI, 1)
};
