// TMVA::IMethod: the handle BookMVA returns for one booked classifier or regression. The
// reader owns it; it stays valid as long as the reader lives.
#pragma once

#include <vector>

#include "RtypesCore.h"
#include "TString.h"

namespace TMVA {

class IMethod {
 public:
  virtual ~IMethod() = default;
  /// The method name from the weight file ("BDT", "MLP", "KNN" ...: the part after "::").
  virtual const TString& GetName() const = 0;
  /// The method type ("BDT", "MLP", "KNN").
  virtual const TString& GetMethodTypeName() const = 0;
  /// True when the file holds a regression (its targets are read by EvaluateRegression).
  virtual Bool_t IsRegression() const = 0;
  /// The number of regression targets (0 for a classifier).
  virtual UInt_t GetNTargets() const = 0;
};

}  // namespace TMVA
