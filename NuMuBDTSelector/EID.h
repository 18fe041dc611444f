// The selector's output for one slice. No module of this system produces it; the type and its
// dictionary exist so event files carrying it can be read.
#pragma once

namespace numubdtsel {

class EID {
public:
  EID() = default;
  explicit EID(double bdtOutput) : fBDTOutput(bdtOutput) {}
  ~EID() = default;

private:
  double fBDTOutput = 0;
};

}  // namespace numubdtsel
