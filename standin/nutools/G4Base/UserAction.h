// One user action of the transport: a named object that sees the run, event, track, step and
// stacking callbacks the action manager forwards to it (in the manager's insertion order).
#pragma once

#include <string>

#include "G4ClassificationOfNewTrack.hh"

class G4Event;
class G4Run;
class G4Step;
class G4Track;
namespace fhicl {
class ParameterSet;
}

namespace g4b {

class UserAction {
public:
  UserAction() = default;
  virtual ~UserAction() = default;

  void SetName(std::string const& name) { fName = name; }
  std::string const& GetName() const { return fName; }

  virtual void Config(fhicl::ParameterSet const&) {}
  virtual void PrintConfig(std::string const&) {}
  virtual void BeginOfRunAction(const G4Run*) {}
  virtual void EndOfRunAction(const G4Run*) {}
  virtual void BeginOfEventAction(const G4Event*) {}
  virtual void EndOfEventAction(const G4Event*) {}
  virtual void PreTrackingAction(const G4Track*) {}
  virtual void PostTrackingAction(const G4Track*) {}
  virtual void SteppingAction(const G4Step*) {}
  /// True when the action answers the stacking callbacks below.
  virtual bool ProvidesStacking() { return false; }
  virtual G4ClassificationOfNewTrack StackClassifyNewTrack(const G4Track*) { return fUrgent; }
  virtual void StackNewStage() {}
  virtual void StackPrepareNewEvent() {}

private:
  std::string fName;
};

}  // namespace g4b
