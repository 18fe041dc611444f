// The summary of one interaction: initial state, process, kinematics and exclusive tag.
#pragma once

#include "Interaction/InitialState.h"
#include "Interaction/Kinematics.h"
#include "Interaction/ProcessInfo.h"
#include "Interaction/XclsTag.h"

namespace genie {

class Interaction {
public:
  Interaction() = default;
  Interaction(const InitialState& init, const ProcessInfo& proc) : fInitialState(init), fProcInfo(proc) {}

  const InitialState& InitState() const { return fInitialState; }
  InitialState* InitStatePtr() { return &fInitialState; }
  const ProcessInfo& ProcInfo() const { return fProcInfo; }
  const Kinematics& Kine() const { return fKinematics; }
  Kinematics* KinePtr() { return &fKinematics; }
  const XclsTag& ExclTag() const { return fExclusiveTag; }
  XclsTag* ExclTagPtr() { return &fExclusiveTag; }

  void SetInitState(const InitialState& init) { fInitialState = init; }
  void SetProcInfo(const ProcessInfo& proc) { fProcInfo = proc; }
  void SetKine(const Kinematics& kine) { fKinematics = kine; }
  void SetExclTag(const XclsTag& tag) { fExclusiveTag = tag; }

private:
  InitialState fInitialState;
  ProcessInfo fProcInfo;
  Kinematics fKinematics;
  XclsTag fExclusiveTag;
};

}  // namespace genie
