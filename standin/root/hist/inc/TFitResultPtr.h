// TFitResultPtr: what Fit returns; converts to the fit status (0 converged, 4 not converged,
// -1 no data or no usable function).
#pragma once

#include "Rtypes.h"

class TFitResultPtr {
 public:
  TFitResultPtr(Int_t status = -1) : fStatus(status) {}
  /// The fit status.
  operator int() const { return fStatus; }
  Int_t Status() const { return fStatus; }

 private:
  Int_t fStatus;
};
