// A generator event record: the particles of one interaction in slot order, the vertex (detector
// frame, m and s as the generator keeps them; callers store what they need), weights and cross
// sections, and the interaction summary, which the record owns.
//
// Slots are filled either by appending (AddParticle) or by sizing the list (Resize) and setting
// each slot (SetParticle). Neither form does mother/daughter bookkeeping: the caller gives each
// particle its links, as a record rebuilt from stored particles already carries them.
#pragma once

#include <memory>
#include <vector>

#include "GHEP/GHepParticle.h"
#include "Interaction/Interaction.h"
#include "Interaction/KinePhaseSpace.h"
#include "TLorentzVector.h"

namespace genie {

class GHepRecord {
public:
  GHepRecord() = default;
  GHepRecord(const GHepRecord& other);
  GHepRecord& operator=(const GHepRecord& other);
  GHepRecord(GHepRecord&&) noexcept = default;
  GHepRecord& operator=(GHepRecord&&) noexcept = default;
  virtual ~GHepRecord() = default;

  int GetEntries() const { return static_cast<int>(fParticles.size()); }
  /// Particle of slot i, or nullptr when i is out of range.
  GHepParticle* Particle(int i);
  const GHepParticle* Particle(int i) const;
  void AddParticle(const GHepParticle& p) { fParticles.push_back(p); }
  /// Resizes the list to n slots; new slots hold default particles.
  void Resize(int n);
  /// Replaces slot i (0 <= i < GetEntries(), else std::out_of_range) and returns it.
  GHepParticle* SetParticle(int i, const GHepParticle& p);

  /// Slot 0 when it holds an initial-state particle, else -1.
  int ProbePosition() const;
  /// Slot 1 when it holds an initial-state nucleus (A > 1), else -1.
  int TargetNucleusPosition() const;
  /// The first struck nucleon (status kIStNucleonTarget), or a free-nucleon target in slot 1; -1
  /// when there is none.
  int HitNucleonPosition() const;
  /// The first stable final-state lepton whose mother is the probe, -1 when there is none.
  int FinalStatePrimaryLeptonPosition() const;

  void SetVertex(const TLorentzVector& vtx) { fVtx = vtx; }
  void SetVertex(double x, double y, double z, double t) { fVtx.SetXYZT(x, y, z, t); }
  TLorentzVector* Vertex() { return &fVtx; }
  const TLorentzVector* Vertex() const { return &fVtx; }

  void SetWeight(double w) { fWeight = w; }
  void SetProbability(double p) { fProb = p; }
  void SetXSec(double xs) { fXSec = xs; }
  void SetDiffXSec(double xs, KinePhaseSpace_t ps) {
    fDiffXSec = xs;
    fDiffXSecPhSp = ps;
  }
  double Weight() const { return fWeight; }
  double Probability() const { return fProb; }
  double XSec() const { return fXSec; }
  double DiffXSec() const { return fDiffXSec; }
  KinePhaseSpace_t DiffXSecVars() const { return fDiffXSecPhSp; }

  /// Takes ownership of the summary (replacing and deleting any earlier one).
  void AttachSummary(Interaction* interaction) { fInteraction.reset(interaction); }
  Interaction* Summary() const { return fInteraction.get(); }

private:
  std::vector<GHepParticle> fParticles;
  std::unique_ptr<Interaction> fInteraction;
  TLorentzVector fVtx;
  double fWeight = 1;
  double fProb = 1;
  double fXSec = 0;
  double fDiffXSec = 0;
  KinePhaseSpace_t fDiffXSecPhSp = kPSNull;
};

}  // namespace genie
