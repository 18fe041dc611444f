// TArrayF: an array of Float_t (histogram contents, bin edges, sums of squared weights).
#pragma once

#include "TArrayT.h"

class TArrayF : public TArrayT<Float_t> {
 public:
  using TArrayT<Float_t>::TArrayT;
  TArrayF() = default;

  ClassDefOverride(TArrayF, 1)
};
