#include "GHEP/GHepRecord.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace genie {
namespace {
bool IsNucleon(int pdg) { return pdg == 2212 || pdg == 2112; }
bool IsChargedOrNeutralLepton(int pdg) {
  const int a = std::abs(pdg);
  return a >= 11 && a <= 16;
}
}  // namespace

GHepRecord::GHepRecord(const GHepRecord& other)
    : fParticles(other.fParticles),
      fInteraction(other.fInteraction ? std::make_unique<Interaction>(*other.fInteraction) : nullptr),
      fVtx(other.fVtx), fWeight(other.fWeight), fProb(other.fProb), fXSec(other.fXSec),
      fDiffXSec(other.fDiffXSec), fDiffXSecPhSp(other.fDiffXSecPhSp) {}

GHepRecord& GHepRecord::operator=(const GHepRecord& other) {
  if (this != &other) *this = GHepRecord(other);
  return *this;
}

GHepParticle* GHepRecord::Particle(int i) {
  return i >= 0 && i < GetEntries() ? &fParticles[static_cast<size_t>(i)] : nullptr;
}

const GHepParticle* GHepRecord::Particle(int i) const {
  return i >= 0 && i < GetEntries() ? &fParticles[static_cast<size_t>(i)] : nullptr;
}

void GHepRecord::Resize(int n) { fParticles.resize(static_cast<size_t>(n < 0 ? 0 : n)); }

GHepParticle* GHepRecord::SetParticle(int i, const GHepParticle& p) {
  if (i < 0 || i >= GetEntries())
    throw std::out_of_range("GHepRecord::SetParticle: slot " + std::to_string(i) + " of a record with " +
                            std::to_string(GetEntries()) + " slots");
  fParticles[static_cast<size_t>(i)] = p;
  return &fParticles[static_cast<size_t>(i)];
}

int GHepRecord::ProbePosition() const {
  return !fParticles.empty() && fParticles[0].Status() == kIStInitialState ? 0 : -1;
}

int GHepRecord::TargetNucleusPosition() const {
  if (fParticles.size() < 2) return -1;
  const GHepParticle& p = fParticles[1];
  const int a = (p.Pdg() / 10) % 1000;
  return p.Status() == kIStInitialState && p.Pdg() > 1000000000 && a > 1 ? 1 : -1;
}

int GHepRecord::HitNucleonPosition() const {
  for (int i = 0; i < GetEntries(); ++i) {
    const GHepParticle& p = fParticles[static_cast<size_t>(i)];
    if (p.Status() == kIStNucleonTarget && IsNucleon(p.Pdg())) return i;
  }
  if (fParticles.size() >= 2 && fParticles[1].Status() == kIStInitialState) {
    const int pdg = fParticles[1].Pdg();
    if (IsNucleon(pdg) || pdg == 1000010010 || pdg == 1000000010) return 1;
  }
  return -1;
}

int GHepRecord::FinalStatePrimaryLeptonPosition() const {
  for (int i = 0; i < GetEntries(); ++i) {
    const GHepParticle& p = fParticles[static_cast<size_t>(i)];
    if (p.Status() == kIStStableFinalState && p.FirstMother() == 0 && IsChargedOrNeutralLepton(p.Pdg())) return i;
  }
  return -1;
}

}  // namespace genie
