// evdb::Canvas: a display window's content: a drawing canvas embedded in the window's main
// frame. Window classes derive from it, build their pads in the constructor and redraw them
// from the current event (EventHolder) in Draw.
#pragma once

#include "TCanvas.h"
#include "TGFrame.h"
#include "TRootEmbeddedCanvas.h"

namespace evdb {

class Canvas {
 public:
  /// Embeds a canvas filling the main frame's width and its height less a strip of
  /// kBarHeight pixels for a control bar, and makes it the current pad.
  explicit Canvas(TGMainFrame* mf) : Canvas(mf, true) {}
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  virtual const char* Description() const { return "Base Canvas"; }
  virtual const char* PrintTag() const { return "evdb"; }
  virtual void Draw(const char* opt = nullptr) = 0;
  /// Writes the canvas to `file` (SVG).
  virtual void Print(const char* file);
  TCanvas* GetCanvas() const { return fCanvas; }
  TGMainFrame* GetFrame() const { return fFrame; }

  static constexpr unsigned kBarHeight = 30;

 protected:
  /// Without `embed` the window has no drawing canvas (GetCanvas() is null): a list window.
  Canvas(TGMainFrame* mf, bool embed);

  TGMainFrame* fFrame;             ///< the window's main frame (not owned)
  TGLayoutHints* fLayout;          ///< the canvas frame's layout hints (owned)
  TRootEmbeddedCanvas* fEmbCanvas; ///< the canvas frame (owned)
  TCanvas* fCanvas;                ///< the drawing canvas (owned by fEmbCanvas)
};

/// A window showing a list of objects rather than pads; the same interface, no drawing canvas
/// (an empty one would stand above the list and push it out of sight).
class ObjListCanvas : public Canvas {
 public:
  explicit ObjListCanvas(TGMainFrame* mf) : Canvas(mf, false) {}
};

}  // namespace evdb
