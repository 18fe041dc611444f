// One energy value (GeV), stored as a product of its own and the base of energy-estimator records.
#pragma once

namespace rb {

class Energy {
public:
  Energy() = default;
  explicit Energy(float energy) : fE(energy) {}

  float E() const { return fE; }
  void SetE(float energy) { fE = energy; }

protected:
  float fE = 0;
};

}  // namespace rb
