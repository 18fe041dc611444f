#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/NavState.h"

namespace evdb {

EventHolder* EventHolder::Instance() {
  static EventHolder holder;
  return &holder;
}

namespace {
struct State {
  int which = kNEXT_EVENT;
  int run = 0, event = 0;
  bool changed = false;
};
State& TheState() {
  static State state;
  return state;
}
}  // namespace

int NavState::Which() { return TheState().which; }
void NavState::Set(int which) {
  TheState().which = which;
  TheState().changed = true;
}
void NavState::SetTarget(int run, int event) {
  TheState().run = run;
  TheState().event = event;
}
int NavState::TargetRun() { return TheState().run; }
int NavState::TargetEvent() { return TheState().event; }
bool NavState::Changed() { return TheState().changed; }
void NavState::ClearChanged() { TheState().changed = false; }

}  // namespace evdb
