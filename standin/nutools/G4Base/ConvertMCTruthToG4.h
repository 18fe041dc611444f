// The driver's primary generator: every status-1 particle of the given generator records, in
// record order, as a Geant4 primary (GeV -> MeV, cm -> mm, ns) carrying its record and index.
// Nuclei come from the ion table with the record's mass; codes the particle table does not know
// (pseudo-particles 2000000000 + n, anything else) are skipped with one warning each; a particle
// without finite position and momentum is a cet::exception "G4Helper" naming its index.
#pragma once

#include <vector>

#include "G4VUserPrimaryGeneratorAction.hh"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace g4b {

class ConvertMCTruthToG4 : public G4VUserPrimaryGeneratorAction {
public:
  /// The records of the next event (not owned; they must outlive it).
  std::vector<const simb::MCTruth*> fTruths;
  /// Particles skipped so far.
  long fSkipped = 0;
  void GeneratePrimaries(G4Event* event) override;
};

}  // namespace g4b
