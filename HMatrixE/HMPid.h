// hme::HMPid: the three H-matrix chi-squares of one object and its MIP-hit count. A plain
// record; no module of the system stores one.
#pragma once

namespace hme {

class HMPid {
 public:
  HMPid() = default;
  double LongChi2() const { return fLongChi2; }
  double TransChi2() const { return fTransChi2; }
  double CombChi2() const { return fCombChi2; }
  double MIPHits() const { return fMIPHits; }
  void SetLongChi2(double v) { fLongChi2 = v; }
  void SetTransChi2(double v) { fTransChi2 = v; }
  void SetCombChi2(double v) { fCombChi2 = v; }
  void SetMIPHits(double v) { fMIPHits = v; }

 private:
  double fLongChi2 = -1;
  double fTransChi2 = -1;
  double fCombChi2 = -1;
  double fMIPHits = 0;
};

}  // namespace hme
