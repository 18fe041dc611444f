// TArrayD: an array of Double_t (histogram contents, bin edges, sums of squared weights).
#pragma once

#include "TArrayT.h"

class TArrayD : public TArrayT<Double_t> {
 public:
  using TArrayT<Double_t>::TArrayT;
  TArrayD() = default;

  ClassDefOverride(TArrayD, 1)
};
