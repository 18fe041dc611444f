// The process-wide user-action manager: installed as all five Geant4 user actions, it owns the
// adopted actions and forwards every callback to them in insertion order. Stacking: the first
// answer other than fUrgent among the actions that provide stacking wins. Run callbacks: the
// first run after (re)initialisation begins the actions' run; its end is forwarded by EndRun
// (the driver calls it when it is destroyed), so actions see one run per initialisation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "G4UserEventAction.hh"
#include "G4UserRunAction.hh"
#include "G4UserStackingAction.hh"
#include "G4UserSteppingAction.hh"
#include "G4UserTrackingAction.hh"
#include "nutools/G4Base/UserAction.h"

namespace g4b {

class UserActionManager : public G4UserRunAction,
                          public G4UserEventAction,
                          public G4UserTrackingAction,
                          public G4UserSteppingAction,
                          public G4UserStackingAction {
public:
  static UserActionManager* Instance();

  /// Takes ownership of `action` and appends it.
  void AddAndAdoptAction(UserAction* action);
  int GetSize() const { return static_cast<int>(fActions.size()); }
  /// Action i in insertion order, nullptr out of range.
  UserAction* GetAction(int i) const;
  /// The first action named `name`, nullptr when none.
  UserAction* GetAction(std::string const& name) const;
  /// Prints the actions' names; option "config" also has each action print its configuration.
  void PrintActionList(std::string const& opt) const;
  /// Deletes every action (a rebuilt driver starts from an empty manager) and resets the run state.
  void Clear();

  /// Ends the actions' run (once; nothing when no run began).
  void EndRun(const G4Run* run);

  void BeginOfRunAction(const G4Run* run) override;
  void EndOfRunAction(const G4Run* run) override;
  void BeginOfEventAction(const G4Event* event) override;
  void EndOfEventAction(const G4Event* event) override;
  void PreUserTrackingAction(const G4Track* track) override;
  void PostUserTrackingAction(const G4Track* track) override;
  void UserSteppingAction(const G4Step* step) override;
  G4ClassificationOfNewTrack ClassifyNewTrack(const G4Track* track) override;
  void NewStage() override;
  void PrepareNewEvent() override;

private:
  UserActionManager() = default;
  std::vector<std::unique_ptr<UserAction>> fActions;
  bool fRunBegun = false;
};

}  // namespace g4b
