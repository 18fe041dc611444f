// A particle-identification result: the hypothesis (PDG code) and how strongly the object looks
// like it. Base of the identification records of the selection stages.
#pragma once

namespace rb {

class PID {
public:
  PID() = default;
  PID(int pdg, double val) : fPdg(pdg), fVal(val) {}
  ~PID() = default;

  int Pdg() const { return fPdg; }
  double Value() const { return fVal; }
  void SetPdg(int pdg) { fPdg = pdg; }
  void SetVal(double val) { fVal = val; }

protected:
  int fPdg = 0;
  double fVal = 0;
};

}  // namespace rb
