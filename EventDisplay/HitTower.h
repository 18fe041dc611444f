// evd::HitTower: per-plane charge profiles of the 3-D view, drawn outside the detector: X-view
// hits as a stepped line on the top face, Y-view hits on the +x face, height = charge × fQscale.
// Runs of adjacent cells of one plane form one profile that starts and ends on the face.
#pragma once

#include <vector>

namespace evdb {
class View3D;
}

namespace evd {

struct HitData {
  HitData(int view, int plane, int cell, float tpos, float zpos, float q, float t)
      : fView(view), fPlane(plane), fCell(cell), fTpos(tpos), fZpos(zpos), fQ(q), fT(t)
  {
  }
  int fView;    ///< 0 X view, 1 Y view
  int fPlane;
  int fCell;
  float fTpos;  ///< transverse cell centre (cm)
  float fZpos;  ///< z of the cell centre (cm)
  float fQ;     ///< ADC counts
  float fT;     ///< µs
};

/// Ascending by view, plane, cell, then time.
bool comp_hitdata(const HitData& a, const HitData& b);

class HitTower {
public:
  HitTower() = default;
  void AddHit(int view, int plane, int cell, float tpos, float zpos, float q, float t);
  /// Sorts the hits (they stay stored) and adds the profiles to `view`.
  void Draw(evdb::View3D* view);

  double fQscale = 0;  ///< cm of height per ADC count; the owner sets it before drawing
  std::vector<HitData> fHitData;
};

}  // namespace evd
