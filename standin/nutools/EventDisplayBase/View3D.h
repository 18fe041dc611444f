// evdb::View3D: the 3-D drawing list of one pad (poly-lines and poly-markers in world
// coordinates), pooled like View2D; Draw() puts them into gPad, whose TView3D projects them.
#pragma once

#include <memory>
#include <vector>

#include "TPolyLine3D.h"
#include "TPolyMarker3D.h"

namespace evdb {

class View3D {
 public:
  View3D();
  ~View3D();
  View3D(const View3D&) = delete;
  View3D& operator=(const View3D&) = delete;

  TPolyLine3D& AddPolyLine3D(int n, int color, int width, int style);
  TPolyMarker3D& AddPolyMarker3D(int n, int color, int style, double size);
  void Draw();
  void Clear();
  size_t Size() const { return fOrder.size(); }
  TObject* At(size_t i) const { return fOrder[i]; }

 private:
  std::vector<std::unique_ptr<TPolyLine3D>> fLines;
  std::vector<std::unique_ptr<TPolyMarker3D>> fMarkers;
  size_t fLinesUsed = 0, fMarkersUsed = 0;
  std::vector<TObject*> fOrder;
};

}  // namespace evdb
