// THashList: ROOT's hashed list. Here a plain TList under ROOT's class name, so that an axis's
// bin-label list is written (and read back) with the type ROOT gives it.
#pragma once

#include "TList.h"

class THashList : public TList {
 public:
  THashList() = default;
  /// ROOT's (capacity, rehash level) constructor; both are hints without effect here.
  explicit THashList(Int_t /*capacity*/, Int_t /*rehash*/ = 0) {}

  ClassDefOverride(THashList, 0)
};
