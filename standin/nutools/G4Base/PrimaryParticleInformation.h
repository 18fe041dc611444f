// Information attached to every primary the driver makes from a generator record: the record
// and the particle's index in it. A primary carrying it is a generator primary.
#pragma once

#include "G4VUserPrimaryParticleInformation.hh"

namespace simb {
class MCTruth;
}

namespace g4b {

class PrimaryParticleInformation : public G4VUserPrimaryParticleInformation {
public:
  PrimaryParticleInformation() = default;
  /// The record is not owned; it must outlive the event.
  void SetMCTruth(const simb::MCTruth* truth, int index = 0) {
    fMCTruth = truth;
    fMCParticleIndex = index;
  }
  const simb::MCTruth* GetMCTruth() const { return fMCTruth; }
  int GetMCParticleIndex() const { return fMCParticleIndex; }
  void Print() const override;

private:
  const simb::MCTruth* fMCTruth = nullptr;
  int fMCParticleIndex = 0;
};

}  // namespace g4b
