// evdb::View2D: the 2-D drawing list of one pad. Drawers add primitives in drawing order;
// Draw() puts them all into gPad in that order. The view owns its primitives and keeps them in
// pools: Clear() hands them back for reuse, so after the first event adding allocates nothing.
// A reused primitive is reset to its class's default attributes before it is handed out.
#pragma once

#include <memory>
#include <vector>

#include "TBox.h"
#include "TLatex.h"
#include "TLine.h"
#include "TMarker.h"
#include "TPolyLine.h"
#include "TPolyMarker.h"
#include "TText.h"

namespace evdb {

class View2D {
 public:
  View2D();
  ~View2D();
  View2D(const View2D&) = delete;
  View2D& operator=(const View2D&) = delete;

  TBox& AddBox(double x1, double y1, double x2, double y2);
  TLine& AddLine(double x1, double y1, double x2, double y2);
  TPolyLine& AddPolyLine(int n, int color, int width, int style);
  TMarker& AddMarker(double x, double y, int color, int style, double size);
  TPolyMarker& AddPolyMarker(int n, int color, int style, double size);
  TText& AddText(double x, double y, const char* text);
  TLatex& AddLatex(double x, double y, const char* text);

  /// Draws every primitive into gPad, in the order added.
  void Draw();
  /// Empties the drawing list; the primitives stay pooled for the next event.
  void Clear();
  /// The primitives in drawing order (with their draw options).
  size_t Size() const { return fOrder.size(); }
  TObject* At(size_t i) const { return fOrder[i]; }

 private:
  template <class T>
  struct Pool {
    std::vector<std::unique_ptr<T>> items;
    size_t used = 0;
    T& Next();
  };
  template <class T>
  T& Take(Pool<T>& pool);

  Pool<TBox> fBoxes;
  Pool<TLine> fLines;
  Pool<TPolyLine> fPolyLines;
  Pool<TMarker> fMarkers;
  Pool<TPolyMarker> fPolyMarkers;
  Pool<TText> fTexts;
  Pool<TLatex> fLatexes;
  std::vector<TObject*> fOrder;
};

}  // namespace evdb
