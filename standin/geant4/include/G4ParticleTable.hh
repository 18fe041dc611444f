// G4ParticleTable: every particle definition of the process, by PDG code and by name. On first
// use it is filled from TDatabasePDG (masses GeV -> MeV, charge |e|/3 -> eplus, lifetime
// hbar/width -> ns) with the engine's particle names ("e-", "mu+", "pi-", "proton", "gamma",
// "kaon+", "lambda", "deuteron", "alpha", ...). The table owns the definitions.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "globals.hh"

class G4IonTable;
class G4ParticleDefinition;

class G4ParticleTable {
 public:
  static G4ParticleTable* GetParticleTable();

  /// The definition of PDG code `pdg`, nullptr when unknown (ions: see GetIonTable).
  G4ParticleDefinition* FindParticle(G4int pdg);
  /// The definition named `name`, nullptr when unknown.
  G4ParticleDefinition* FindParticle(const G4String& name);
  G4ParticleDefinition* FindParticle(const char* name) { return FindParticle(G4String(name)); }
  G4ParticleDefinition* FindParticle(const G4ParticleDefinition* p);
  /// The definition of `pdg` if it exists, without making ions on demand.
  G4ParticleDefinition* FindExisting(G4int pdg) const;
  G4ParticleDefinition* FindAntiParticle(G4int pdg);
  G4bool contains(const G4String& name) { return FindParticle(name) != nullptr; }
  G4int entries() const { return static_cast<G4int>(fOrder.size()); }
  /// The i-th definition in insertion order.
  G4ParticleDefinition* GetParticle(G4int index) const;

  G4IonTable* GetIonTable();

  /// Adds a definition (the constructor of G4ParticleDefinition calls this); a second
  /// definition of an existing name or code is a fatal G4Exception.
  void Insert(G4ParticleDefinition* particle);
  void DumpTable(const G4String& particle_name = "ALL");

 private:
  G4ParticleTable();
  ~G4ParticleTable();
  void FillFromDatabase();

  std::vector<std::unique_ptr<G4ParticleDefinition>> fOrder;
  std::unordered_map<G4int, G4ParticleDefinition*> fByCode;
  std::map<std::string, G4ParticleDefinition*> fByName;
  std::unique_ptr<G4IonTable> fIonTable;
  bool fFilling = false;
};
