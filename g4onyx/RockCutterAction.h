// The optional stacking action that kills neutral tracks born in the rock outside a box around
// the detector when they move away from the origin or cannot cross the distance to the box at
// 0.0044732 GeV per cm. Charged tracks and tracks inside the box are never touched.
#pragma once

#include <string>

#include "nutools/G4Base/UserAction.h"

namespace g4ox {

class RockCutterAction : public g4b::UserAction {
public:
  RockCutterAction() = default;

  void Config(fhicl::ParameterSet const& pset) override;
  void PrintConfig(std::string const& opt) override;
  bool ProvidesStacking() override { return true; }
  G4ClassificationOfNewTrack StackClassifyNewTrack(const G4Track* track) override;

  /// Distance (cm) from a point outside the box to the box.
  double Distance_Wall(double x, double y, double z) const;

  /// Energy loss (GeV per cm) assumed for a neutral track on its way to the box.
  static constexpr double kLossPerCm = 0.0044732;

private:
  int fVerbose = 0;
  double fX0 = 0, fY0 = 0, fZ0 = 728.0;
  double fX_max = 304.8, fY_max = 407.9, fZ_max = 1800.0;
  double fX_min = -1620.0, fY_min = -178.9, fZ_min = -840.0;
};

}  // namespace g4ox
