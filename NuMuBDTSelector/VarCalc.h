// The muon-neutrino selector's event-level inputs: whether a simulated event enters the selector
// (a muon-neutrino interaction with a non-noise slice, a two-view track and a first vertex at
// least 100 cm inside the detector) and its five input variables. Products are read under fixed
// labels, the tracks under the label given at construction.
#pragma once

#include <string>

namespace art {
class Event;
}

namespace numubdtsel {

class VarCalc {
public:
  explicit VarCalc(std::string trackLabel = "kalmantrackmerge") : fTrackLabel(std::move(trackLabel)) {}
  ~VarCalc() = default;

  bool PassPreselectionCut(const art::Event& evt) const;
  /// Only for an event that passed the preselection. A longest track of length 0 gives infinite
  /// or not-a-number quotients.
  void SetInputVariables(const art::Event& evt, float& longestTrackLength, float& normVertexEnergy,
                         float& longestTrackAvgEnergy, float& trackLengthRatio, float& totalGeV) const;

private:
  std::string fTrackLabel;
};

}  // namespace numubdtsel
