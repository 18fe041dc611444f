// evdb::NavState: what the display's event loop does next (the next, previous or same event,
// or a given run and event). Windows and services set it; the loop reads and acts on it.
#pragma once

namespace evdb {

enum NavState_t { kNEXT_EVENT = 0, kPREV_EVENT = 1, kRELOAD_EVENT = 2, kGOTO_EVENT = 3, kSEQUENTIAL_ONLY = 4, kQUIT_DISPLAY = 5 };

class NavState {
 public:
  static int Which();
  static void Set(int which);
  static void SetTarget(int run, int event);
  static int TargetRun();
  static int TargetEvent();
  /// True once Set was called since the last ClearChanged (the loop's "something asked").
  static bool Changed();
  static void ClearChanged();
};

}  // namespace evdb
