// evd::HeaderPad: the header of a window (HeaderDrawer's texts), rebuilt on every draw.
#pragma once

#include "EventDisplay/DrawingPad.h"

namespace evdb {
class View2D;
}

namespace evd {

class HeaderPad : public DrawingPad {
 public:
  HeaderPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt);
  ~HeaderPad();
  void Draw(const char* opt = nullptr);
  evdb::View2D* View() { return fView; }

 private:
  evdb::View2D* fView;
};

/// The strip of the truth summary: the simulation drawer's short and long interaction texts.
class MCBriefPad : public DrawingPad {
 public:
  MCBriefPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt);
  ~MCBriefPad();
  void Draw();
  evdb::View2D* View() { return fView; }

 private:
  evdb::View2D* fView;
};

}  // namespace evd
