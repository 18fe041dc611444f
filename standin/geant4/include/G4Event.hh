// G4Event: one event: its id and primary vertices (owned).
#pragma once

#include <memory>
#include <vector>

#include "G4PrimaryVertex.hh"
#include "G4VUserEventInformation.hh"
#include "globals.hh"

class G4Event {
 public:
  G4Event() = default;
  explicit G4Event(G4int evID) : fEventID(evID) {}
  G4Event(const G4Event&) = delete;
  G4Event& operator=(const G4Event&) = delete;

  G4int GetEventID() const { return fEventID; }
  void SetEventID(G4int id) { fEventID = id; }
  /// Adds a vertex (owned by the event).
  void AddPrimaryVertex(G4PrimaryVertex* vertex) { fVertices.emplace_back(vertex); }
  G4int GetNumberOfPrimaryVertex() const { return static_cast<G4int>(fVertices.size()); }
  /// The i-th vertex, nullptr out of range.
  G4PrimaryVertex* GetPrimaryVertex(G4int i = 0) const {
    return i >= 0 && i < GetNumberOfPrimaryVertex() ? fVertices[static_cast<size_t>(i)].get() : nullptr;
  }
  G4bool IsAborted() const { return fAborted; }
  void SetEventAborted() { fAborted = true; }
  void SetUserInformation(G4VUserEventInformation* info) { fUserInfo.reset(info); }
  G4VUserEventInformation* GetUserInformation() const { return fUserInfo.get(); }
  void Print() const;

 private:
  G4int fEventID = 0;
  std::vector<std::unique_ptr<G4PrimaryVertex>> fVertices;
  G4bool fAborted = false;
  std::unique_ptr<G4VUserEventInformation> fUserInfo;
};
