// evd::GeometryDrawer: the detector outline (2-D and 3-D with a 100 cm grid), the user's
// fiducial box, cells (bad ones crossed out), plane and cell numbers, a highlighted cell, the
// regions read out by each DCM and the live geometry's bad boxes. Stateless apart from the
// process-wide DCM extent cache, filled once (it is kept when the detector changes).
#pragma once

namespace art {
class Event;
}
namespace evdb {
class View2D;
class View3D;
}  // namespace evdb

namespace evd {

class GeometryDrawer {
public:
  GeometryDrawer() = default;

  void DetOutline2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void DetOutline3D(const art::Event& evt, evdb::View3D* view);
  void FiducialVolumeUser2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void DrawCells2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview, double xlo, double xhi,
                   double ylo, double yhi, double zlo, double zhi);
  void ShowCellAndPlaneNumbers(evdb::View2D* view, int plane, int cell, double z, double dz, double u, double du);
  void DrawHighlightCell(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void DrawDCMBoxes(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void DrawBadBoxes(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
};

}  // namespace evd
