// A cheated track: the trajectory of one simulated particle inside the detector as an rb::Track,
// with the particle's PDG code and track id. Event product std::vector<cheat::SimTrack>.
#pragma once

#include "RecoBase/Track.h"

namespace cheat {

class SimTrack : public rb::Track {
public:
  SimTrack() = default;
  /// Copies the track part, then both ids.
  SimTrack(const SimTrack& other);
  SimTrack& operator=(const SimTrack&) = default;
  ~SimTrack() override = default;

  void SetPID(int pdg) { fPID = pdg; }
  void SetTrackID(int id) { fTrackID = id; }
  int PID() const { return fPID; }
  int TrackID() const { return fTrackID; }

  int fPID = 0;
  int fTrackID = 0;
};

}  // namespace cheat
