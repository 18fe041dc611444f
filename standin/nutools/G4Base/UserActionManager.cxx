#include "nutools/G4Base/UserActionManager.h"

#include <iostream>

namespace g4b {

UserActionManager* UserActionManager::Instance() {
  static auto* instance = new UserActionManager();
  return instance;
}

void UserActionManager::AddAndAdoptAction(UserAction* action) {
  if (action) fActions.emplace_back(action);
}

UserAction* UserActionManager::GetAction(int i) const {
  return i >= 0 && i < GetSize() ? fActions[static_cast<size_t>(i)].get() : nullptr;
}

UserAction* UserActionManager::GetAction(std::string const& name) const {
  for (const auto& a : fActions)
    if (a->GetName() == name) return a.get();
  return nullptr;
}

void UserActionManager::PrintActionList(std::string const& opt) const {
  std::cout << "UserActionManager: " << fActions.size() << " user action(s)\n";
  for (const auto& a : fActions) {
    std::cout << "  " << a->GetName() << "\n";
    if (opt == "config") a->PrintConfig(opt);
  }
}

void UserActionManager::Clear() {
  fActions.clear();
  fRunBegun = false;
}

void UserActionManager::BeginOfRunAction(const G4Run* run) {
  if (fRunBegun) return;
  fRunBegun = true;
  for (auto& a : fActions) a->BeginOfRunAction(run);
}

void UserActionManager::EndOfRunAction(const G4Run*) {}

void UserActionManager::EndRun(const G4Run* run) {
  if (!fRunBegun) return;
  fRunBegun = false;
  for (auto& a : fActions) a->EndOfRunAction(run);
}

void UserActionManager::BeginOfEventAction(const G4Event* e) {
  for (auto& a : fActions) a->BeginOfEventAction(e);
}
void UserActionManager::EndOfEventAction(const G4Event* e) {
  for (auto& a : fActions) a->EndOfEventAction(e);
}
void UserActionManager::PreUserTrackingAction(const G4Track* t) {
  for (auto& a : fActions) a->PreTrackingAction(t);
}
void UserActionManager::PostUserTrackingAction(const G4Track* t) {
  for (auto& a : fActions) a->PostTrackingAction(t);
}
void UserActionManager::UserSteppingAction(const G4Step* s) {
  for (auto& a : fActions) a->SteppingAction(s);
}

G4ClassificationOfNewTrack UserActionManager::ClassifyNewTrack(const G4Track* t) {
  G4ClassificationOfNewTrack answer = fUrgent;
  for (auto& a : fActions) {
    if (!a->ProvidesStacking()) continue;
    const G4ClassificationOfNewTrack c = a->StackClassifyNewTrack(t);
    if (answer == fUrgent && c != fUrgent) answer = c;  // every action still sees the track
  }
  return answer;
}

void UserActionManager::NewStage() {
  for (auto& a : fActions)
    if (a->ProvidesStacking()) a->StackNewStage();
}

void UserActionManager::PrepareNewEvent() {
  for (auto& a : fActions)
    if (a->ProvidesStacking()) a->StackPrepareNewEvent();
}

}  // namespace g4b
