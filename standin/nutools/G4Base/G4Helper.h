// The transport driver: builds the run manager on a GDML geometry and a physics list by name
// (with extra constructors: "QGSP_BERT+g4ox::OnyxG4MonopolePhysics"), installs the user-action
// manager and its own primary generator, runs the macro before initialisation, and transports
// the status-1 particles of generator records. One driver may live at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas/Persistency/Common/Ptr.h"
#include "nusimdata/SimulationBase/MCTruth.h"

class G4RunManager;
class G4UImanager;

namespace g4b {

class ConvertMCTruthToG4;

class G4Helper {
public:
  /// `macro` (found on FW_SEARCH_PATH; empty for none), physics-list name, GDML file. A second
  /// driver while one lives is a cet::exception "G4Helper".
  G4Helper(std::string const& macro, std::string const& physList = "QGSP_BERT", std::string const& gdml = "");
  virtual ~G4Helper();
  G4Helper(const G4Helper&) = delete;
  G4Helper& operator=(const G4Helper&) = delete;

  void SetOverlapCheck(bool check) { fCheckOverlaps = check; }
  void SetValidateGDMLSchema(bool validate) { fValidateGDMLSchema = validate; }

  /// Run manager, geometry from the GDML file, physics list and particle table. Errors are
  /// cet::exception "G4Helper" naming the file or list.
  void InitPhysics();
  /// Installs the user-action manager as all five user actions and the primary generator, runs
  /// the macro (PreInit state), then initialises (Idle). Errors name the macro and line.
  void SetUserAction();

  /// One Geant4 event with the status-1 particles of the record(s), in record order.
  bool G4Run(const simb::MCTruth* primary);
  bool G4Run(art::Ptr<simb::MCTruth>& primary);
  bool G4Run(std::vector<const simb::MCTruth*>& primaries);

  G4RunManager* GetRunManager() const { return fRunManager.get(); }
  /// Particles of the records so far skipped because the particle table does not know them.
  long SkippedPrimaries() const;

private:
  std::string fG4MacroPath;
  std::string fG4PhysListName;
  std::string fGDMLFile;
  bool fCheckOverlaps = false;
  bool fValidateGDMLSchema = true;
  std::unique_ptr<G4RunManager> fRunManager;
  std::unique_ptr<ConvertMCTruthToG4> fConvertMCTruth;
};

}  // namespace g4b
