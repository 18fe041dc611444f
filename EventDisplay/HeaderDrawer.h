// evd::HeaderDrawer: the header texts of a window: the project's title, then run, event and
// trigger, UTC date and time of the current event (title only when blinded by the
// environment variable "BLIND_ONYX_EVD", without an event or without raw triggers).
#pragma once

#include <string>

namespace evdb {
class View2D;
}

namespace evd {

class HeaderDrawer {
 public:
  void Header(evdb::View2D* view);
  /// The trigger name of trigger type `type`: the short name table, "Invalid Trigger" beyond it.
  static std::string TriggerName(int type);
  /// The time line "%.2d:%.2d:%2.9f" of hour, minute and second + ns / 10⁹.
  static std::string TimeLine(unsigned hour, unsigned minute, unsigned second, unsigned nanosec);
};

}  // namespace evd
