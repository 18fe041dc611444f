// How the engine's built-in physics treats a particle species: its electromagnetic class and
// its hadronic class, packed into G4ParticleDefinition::EngineKind().
#pragma once

class G4ParticleDefinition;

namespace g4lite {

enum EmClass { kEmNone = 0, kEmGamma = 1, kEmElectron = 2, kEmPositron = 3, kEmHeavy = 4, kEmMonopole = 5 };
enum HadClass { kHadNone = 0, kHadNucleon = 1, kHadPion = 2, kHadKaon = 3, kHadNeutron = 4 };

inline int PackKind(EmClass em, HadClass had) { return static_cast<int>(em) | (static_cast<int>(had) << 4); }
EmClass EmClassOf(const G4ParticleDefinition* p);
HadClass HadClassOf(const G4ParticleDefinition* p);
/// Sets the engine kind of `p` from its code, charge and type.
void AssignKind(G4ParticleDefinition* p);

}  // namespace g4lite
