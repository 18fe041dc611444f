// TDatabasePDG: the particle table, looked up by PDG code or name. The built-in content (see
// the stand-in documentation) is made once, thread-safely, on first Instance() call.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TNamed.h"
#include "TParticlePDG.h"

class TDatabasePDG : public TNamed {
 public:
  /// The process-wide table (never destroyed).
  static TDatabasePDG* Instance();

  /// The entry for `pdgCode`, or nullptr when the table has none.
  TParticlePDG* GetParticle(Int_t pdgCode) const;
  /// The entry called `name`, or nullptr.
  TParticlePDG* GetParticle(const char* name) const;
  /// Adds an entry; returns nullptr (with a warning) when the code is already present.
  /// Not thread-safe against concurrent lookups: add entries during set-up only.
  TParticlePDG* AddParticle(const char* name, const char* title, Double_t mass, Bool_t stable, Double_t width,
                            Double_t charge, const char* particleClass, Int_t pdgCode, Int_t anti = -1,
                            Int_t trackingCode = 0);
  /// All entries in the order they were added.
  const std::vector<TParticlePDG*>& ParticleList() const { return fOrder; }
  void Print(Option_t* option = "") const override;

 private:
  TDatabasePDG();
  ~TDatabasePDG() override = default;
  void AddBuiltInTable();

  std::map<Int_t, std::unique_ptr<TParticlePDG>> fByCode;
  std::map<std::string, TParticlePDG*, std::less<>> fByName;
  std::vector<TParticlePDG*> fOrder;

  ClassDefOverride(TDatabasePDG, 0)
};
