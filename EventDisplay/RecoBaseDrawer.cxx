/*
 * Turns reconstruction products into event display primitives. For each configured label, an entry
 * method such as Cluster2D or Track2D checks its option, fetches the products through
 * SliceNavigator, takes the label's index list and hands both to a Draw method, which draws the
 * selected objects. Prongs can be passed on as clusters, and tracks as clusters or prongs, so one
 * drawing routine serves several types. Clusters, vertices, prongs and tracks are coloured by list
 * position, and DimOutOfTime greys what lies outside the raw time scale. A null view is skipped.
 * Label and instance lists are read in parallel, so each instance list must be at least as long as
 * its label list.
 */
#include "EventDisplay/RecoBaseDrawer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <unordered_set>

#include "EventDisplay/ColorScaleTable.h"
#include "EventDisplay/func/ConvexHull.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/RecoDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1F.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace evd {

namespace {

// GetClusterColor takes i modulo the size of this table, so the 12 there must change with the
// length here. Index 13, for example, gives 13 % 12 = 1 and therefore 417.
const int kObjectColors[12] = {600, 417, 632, 800, 840, 880, 401, 432, 616, 820, 860, 900};

// Tells whether object i of a label is to be drawn. An empty list selects everything, and so does
// a -1 anywhere in it: {2, 5} draws objects 2 and 5, {2, -1} draws all. The index is the position
// in the fetched list, so callers must not drop or reorder objects before asking.
bool Selected(const std::vector<int>& index, size_t i)
{
  if (index.empty()) return true;
  for (int k : index)
    if (k == -1 || k == static_cast<int>(i)) return true;
  return false;
}

// The index list of module m (an empty one when the options hold fewer lists).
std::vector<int> IndexOf(const std::vector<std::vector<int>>& lists, size_t m)
{
  // A missing list comes back empty, which Selected reads as "draw everything", so the options may
  // hold fewer index lists than labels. Callers store the result in a named variable because the
  // Draw methods take a non-const reference.
  return m < lists.size() ? lists[m] : std::vector<int>{};
}

// Looks the cell up in the geometry service and returns a reference to the geometry's own object,
// not a copy. A null cell becomes a cet::exception, so callers never handle a null pointer;
// DrawCluster2D catches that exception while it builds outlines.
const geo::CellGeo& CellOf(unsigned plane, unsigned cell)
{
  art::ServiceHandle<geo::Geometry> geom;
  const geo::CellGeo* c = geom->Plane(plane)->Cell(static_cast<int>(cell));
  if (!c) throw cet::exception("BAD_CELL_NUMBER") << "cell " << cell << " of plane " << plane << " does not exist\n";
  return *c;
}

void Centre(unsigned plane, unsigned cell, double* xyz) { CellOf(plane, cell).GetCenter(xyz); }

// An object without cells has no time span: it is drawn undimmed in its own colour.
template <class C>
int ObjectColor(RecoBaseDrawer& d, const C& c, int color)
{
  // The cell count is tested first so that MinTNS and MaxTNS are not asked of an object that has
  // no hits to take a time from.
  return c.NCell() == 0 ? color : d.DimOutOfTime(c.MinTNS(), c.MaxTNS(), color);
}

// The last cluster label containing "michel" and the track label, or "".
std::string MichelLabel(const std::vector<std::string>& clusterModules, const std::string& trackLabel)
{
  std::string out;
  for (const std::string& m : clusterModules)
    if (m.find("michel") != std::string::npos && m.find(trackLabel) != std::string::npos) out = m;
  return out;
}

// Fetches the tracks of one label for both Track2D and Prong3D, so the two displays follow the
// same rule. If a configured cluster label names both "michel" and this track label, that cluster
// label is passed to the navigator as well; otherwise the plain look-up by label and instance is
// used.
std::vector<const rb::Track*> Tracks(const art::Event& evt, const std::string& label, const std::string& instance,
                                     const std::vector<std::string>& clusterModules)
{
  art::ServiceHandle<evd::SliceNavigator> nav;
  std::vector<const rb::Track*> tracks;
  const std::string michel = MichelLabel(clusterModules, label);
  if (michel.empty()) nav->GetProducts(evt, label, instance, tracks);
  else nav->GetProducts(evt, label, michel, instance, tracks);
  return tracks;
}

}  // namespace

// The colour depends on the position alone, so an object keeps its colour between the two
// projections and the 3-D view as long as its list order is the same. Positions 12 apart share a
// colour.
int RecoBaseDrawer::GetClusterColor(unsigned int i) { return kObjectColors[i % 12]; }

// Returns c unless both ends of the span get the dim colour from the raw time scale; one end
// inside the scale is enough to keep c. Times arrive in nanoseconds and the scale is in
// microseconds, hence the factor 0.001: 225000 ns is looked up as 225. Callers with a single time
// pass it twice.
int RecoBaseDrawer::DimOutOfTime(double t1, double t2, int c)
{
  const evdb::ColorScale& scale = ColorScaleTable::RawT();
  return scale.GetColor(t1 * 0.001) == kDimColor && scale.GetColor(t2 * 0.001) == kDimColor ? kDimColor : c;
}

// Keeps c only if this very hit object is in the list: pointers are compared, not contents, so an
// equal copy of the hit counts as absent. An empty list dims the hit. The list is taken by value
// and searched linearly, which makes a call per hit expensive for long lists.
int RecoBaseDrawer::DimFiltered(const rb::CellHit* h, std::vector<const rb::CellHit*> list, int c)
{
  return std::find(list.begin(), list.end(), h) != list.end() ? c : kDimColor;
}

// Draws each calibrated hit as a filled box on its cell, in the projection its view measures.
// Colour comes from charge or time according to the raw colour option, then time and slice dimming
// may replace it.
void RecoBaseDrawer::CellHit2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  if (raw->fWhichHits != RawDrawingOptions::kCAL_HITS) return;
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  art::ServiceHandle<evd::SliceNavigator> nav;
  // The hits of the offered slices, as a set: one look-up per hit, the colours DimFiltered gives.
  std::unordered_set<const rb::CellHit*> unfiltered;
  // The set is filled only while dimming is switched on. The test further down therefore has to
  // check DimHits() too, since an empty set would otherwise grey every hit.
  if (nav->DimHits())
    for (const rb::Cluster* slice : nav->SlicesToNavigate(evt))
      for (unsigned int c = 0; c < slice->NCell(); ++c) unfiltered.insert(slice->Cell(c).get());
  for (size_t m = 0; m < reco->fCellHitModules.size(); ++m) {
    std::vector<const rb::CellHit*> hits;
    nav->GetProducts(evt, reco->fCellHitModules[m], reco->fCellHitInstances[m], hits);
    for (const rb::CellHit* h : hits) {
      // A hit measures x or y, never both, so it goes to one projection; a hit with any other view
      // is left out, as is one whose view pointer is null.
      evdb::View2D* view = h->View() == geo::kX ? xzview : h->View() == geo::kY ? yzview : nullptr;
      if (!view) continue;
      const double q = h->PE(), t = h->TNS();
      const geo::CellGeo& cell = CellOf(h->Plane(), h->Cell());
      double xyz[3];
      cell.GetCenter(xyz);
      // z runs along the horizontal axis and the measured coordinate v along the vertical one. The
      // half width therefore spans v in both projections and the half depth spans z.
      const double dz = cell.HalfD(), dv = cell.HalfW(), z = xyz[2], v = h->View() == geo::kX ? xyz[0] : xyz[1];
      double s = 1;
      int color = 1;
      if (raw->fColor == RawDrawingOptions::kCOLOR_BY_CHARGE) {
        color = ColorScaleTable::CalQ().GetColor(q);
      }
      else if (raw->fColor == RawDrawingOptions::kCOLOR_BY_TIME) {
        color = ColorScaleTable::CalT().GetColor(t / 1000);
        // When colour shows time, box size carries the charge. The area grows in proportion to q,
        // because both sides scale with the square root: q = 100 gives s = 0.5 and a quarter of
        // the cell's area. From q = 400 upwards the box fills the cell and grows no further.
        s = std::min(1.0, std::sqrt(q / 400));
      }
      // Time dimming comes first and slice dimming second. Each step can only replace the colour
      // by the dim one, so a hit must pass both to stay coloured.
      color = DimOutOfTime(t, t, color);
      if (nav->DimHits() && !unfiltered.count(h)) color = kDimColor;
      TBox& b = view->AddBox(z - s * dz, v - s * dv, z + s * dz, v + s * dv);
      b.SetFillStyle(1001);
      b.SetFillColor(color);
      b.SetBit(kCannotPick);
    }
  }
}

// Draws each calibrated hit as a square outline parallel to the x-z plane, centred on the cell in
// x and z and sized by charge.
void RecoBaseDrawer::CellHit3D(const art::Event& evt, evdb::View3D* view)
{
  art::ServiceHandle<evd::RawDrawingOptions> raw;
  if (raw->fWhichHits != RawDrawingOptions::kCAL_HITS || !view) return;
  // Built once, on the first call that gets this far, and reused for all later events; changed
  // drawing options do not reach it.
  static const evdb::ColorScale timeScale(0, 30, evdb::ColorScale::kRainbow, evdb::ColorScale::kLinear, 40, 0, 0, 0, 0);
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  art::ServiceHandle<evd::SliceNavigator> nav;
  for (size_t m = 0; m < reco->fCellHitModules.size(); ++m) {
    std::vector<const rb::CellHit*> hits;
    nav->GetProducts(evt, reco->fCellHitModules[m], reco->fCellHitInstances[m], hits);
    for (const rb::CellHit* h : hits) {
      const double q = h->PE(), t = h->TNS();
      const int color = DimOutOfTime(t, t, timeScale(t));
      // Half the side of the square, so the side is 0.6 times the square root of q: q = 100 gives
      // sz = 3 and a side of 6. The area is thus proportional to the charge.
      const double sz = 0.3 * std::sqrt(q);
      double c[3];
      Centre(h->Plane(), h->Cell(), c);
      // The hit's measured coordinate always goes to x.
      const double x = h->View() == geo::kX ? c[0] : c[1], y = h->View() == geo::kX ? c[1] : c[0];
      const double x1 = x - sz, x2 = x + sz, y1 = y - sz, z1 = c[2] - sz, z2 = c[2] + sz;
      // Four corners need five points, because a polyline does not close itself; the last point
      // repeats the first. All five share y1, which keeps the square flat.
      TPolyLine3D& p = view->AddPolyLine3D(5, color, 1, 2);
      p.SetPoint(0, x1, y1, z1);
      p.SetPoint(1, x2, y1, z1);
      p.SetPoint(2, x2, y1, z2);
      p.SetPoint(3, x1, y1, z2);
      p.SetPoint(4, x1, y1, z1);
    }
  }
}

void RecoBaseDrawer::Cluster2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  // DrawCluster2D would draw nothing for style 0 anyway; returning here also saves fetching the
  // products.
  if (reco->fClusterStyle == 0) return;
  art::ServiceHandle<evd::SliceNavigator> nav;
  for (size_t m = 0; m < reco->fClusterModules.size(); ++m) {
    std::vector<const rb::Cluster*> clusters;
    nav->GetProducts(evt, reco->fClusterModules[m], reco->fClusterInstances[m], clusters);
    std::vector<int> index = IndexOf(reco->fClusterIndex, m);
    DrawCluster2D(clusters, xzview, yzview, index);
  }
}

// Intentionally draws nothing: clusters are shown in the two projections, through Cluster2D.
void RecoBaseDrawer::Cluster3D(const art::Event&, evdb::View3D*) {}

// Draws the selected clusters as markers, outlines or both. It reads fClusterStyle itself, so
// prongs and tracks shown as clusters follow the cluster style too, and with style 0 nothing
// appears for them.
void RecoBaseDrawer::DrawCluster2D(std::vector<const rb::Cluster*>& clusters, evdb::View2D* xzview,
                                   evdb::View2D* yzview, std::vector<int>& index)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  const int style = reco->fClusterStyle;
  const bool markers = style & RecoDrawingOptions::kCLUSTERS_AS_MARKERS;
  const bool boxes = style & RecoDrawingOptions::kCLUSTERS_AS_BOXES;
  // Boxes win when both outline styles are set, so a cluster gets one outline at most. Markers are
  // independent and can be combined with either.
  const bool hulls = (style & RecoDrawingOptions::kCLUSTERS_AS_HULLS) && !boxes;
  for (size_t i = 0; i < clusters.size(); ++i) {
    const rb::Cluster& c = *clusters[i];
    // Skipped clusters still use up their position, so hiding noise changes neither the colours
    // nor the index numbers of the others.
    if (c.IsNoise() || !Selected(index, i)) continue;
    if (markers) {
      const int color = ObjectColor(*this, c, GetClusterColor(i));
      for (geo::View_t v : {geo::kX, geo::kY}) {
        evdb::View2D* view = v == geo::kX ? xzview : yzview;
        if (!view) continue;
        const unsigned n = c.NCell(v);
        TPolyMarker& pm = view->AddPolyMarker(n, color, 20, 0.8);
        for (unsigned k = 0; k < n; ++k) {
          double xyz[3];
          const art::Ptr<rb::CellHit> h = c.Cell(v, k);
          Centre(h->Plane(), h->Cell(), xyz);
          pm.SetPoint(k, xyz[2], v == geo::kX ? xyz[0] : xyz[1]);
        }
      }
    }
    if (!boxes && !hulls) continue;
    std::vector<double> xpts, xz, ypts, yz;
    // Both projections are outlined before either is drawn. If the second one throws, the cluster
    // gets no outline at all instead of one in a single view; markers added above remain.
    try {
      if (boxes) {
        GetClusterOutlines(&c, geo::kX, xpts, xz);
        GetClusterOutlines(&c, geo::kY, ypts, yz);
      }
      else {
        GetClusterOutlinesConvexHull(&c, geo::kX, xpts, xz);
        GetClusterOutlinesConvexHull(&c, geo::kY, ypts, yz);
      }
    }
    catch (const cet::exception& e) {
      // The display never throws to the GUI: report and draw nothing for this cluster.
      std::cerr << "RecoBaseDrawer::DrawCluster2D: cluster " << i << " not outlined: " << e.explain_self();
      continue;
    }
    // A view without hits leaves its vectors empty. The fill thus separates clusters seen in both
    // views (5) from those seen in one (17), while the line keeps the cluster's own colour. Both
    // pass through ObjectColor, so they are dimmed together.
    const bool both = !xpts.empty() && !ypts.empty();
    const int line = ObjectColor(*this, c, GetClusterColor(i));
    const int fill = ObjectColor(*this, c, both ? 5 : 17);
    auto draw = [&](evdb::View2D* view, const std::vector<double>& vs, const std::vector<double>& zs) {
      if (!view || vs.empty()) return;
      const int n = static_cast<int>(vs.size());
      // The same points are added twice because option "f" makes ROOT fill the polygon without
      // tracing its border; the second polyline supplies the visible edge.
      TPolyLine& area = view->AddPolyLine(n, line, 2, 1);
      area.SetOption("f");
      area.SetFillStyle(3003);
      area.SetFillColor(fill);
      TPolyLine& outline = view->AddPolyLine(n, line, 2, 1);
      for (int k = 0; k < n; ++k) {
        area.SetPoint(k, zs[k], vs[k]);
        outline.SetPoint(k, zs[k], vs[k]);
      }
    };
    draw(xzview, xpts, xz);
    draw(yzview, ypts, yz);
  }
}

// Marks the centres of the listed channels. The view is taken from the channel's plane, and the
// colour from the label's position m, so all channels of one label look alike. There is no time to
// test, so nothing is dimmed.
void RecoBaseDrawer::OfflineChans2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  if (reco->fOfflineChanOpt == 0) return;
  art::ServiceHandle<evd::SliceNavigator> nav;
  art::ServiceHandle<geo::Geometry> geom;
  for (size_t m = 0; m < reco->fOfflineChanModules.size(); ++m) {
    std::vector<const geo::OfflineChan*> chans;
    nav->GetProducts(evt, reco->fOfflineChanModules[m], reco->fOfflineChanInstances[m], chans);
    for (const geo::OfflineChan* ch : chans) {
      const bool xview = geom->Plane(ch->Plane())->View() == geo::kX;
      evdb::View2D* view = xview ? xzview : yzview;
      if (!view) continue;
      double xyz[3];
      Centre(ch->Plane(), ch->Cell(), xyz);
      view->AddMarker(xyz[2], xview ? xyz[0] : xyz[1], GetClusterColor(m), 20, 0.8);
    }
  }
}

void RecoBaseDrawer::HoughResult2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  if (reco->fHoughOpt == RecoDrawingOptions::kOFF) return;
  art::ServiceHandle<evd::SliceNavigator> nav;
  for (size_t m = 0; m < reco->fHoughResultModules.size(); ++m) {
    std::vector<const rb::HoughResult*> results;
    nav->GetProducts(evt, reco->fHoughResultModules[m], reco->fHoughResultInstances[m], results);
    DrawHoughResults2D(results, xzview, yzview);
  }
}

// Draws one line per peak of each result, cut to the detector. With kHOUGH_COLORS the peaks are
// told apart by their index, starting afresh for each result; otherwise they share the colour of
// the result's mid time.
void RecoBaseDrawer::DrawHoughResults2D(std::vector<const rb::HoughResult*>& results, evdb::View2D* xzview,
                                        evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  art::ServiceHandle<geo::Geometry> geom;
  const bool colours = reco->fHoughOpt == RecoDrawingOptions::kHOUGH_COLORS;
  const double length = geom->DetLength();
  for (const rb::HoughResult* r : results) {
    // Mid time of the window, converted to microseconds: limits of 200000 and 240000 ns give 220
    // on the raw time scale.
    const int base = ColorScaleTable::RawT().GetColor(0.5 * (r->fTNSlo + r->fTNShi) / 1000);
    const bool xview = r->fView == geo::kX;
    evdb::View2D* view = xview ? xzview : yzview;
    for (unsigned j = 0; j < r->fPeak.size(); ++j) {
      const int color = DimOutOfTime(r->fTNSlo, r->fTNShi, colours ? GetClusterColor(j) : base);
      double m, b;
      r->SlopeIcept(j, &m, &b);
      const double h = xview ? geom->DetHalfWidth() : geom->DetHalfHeight();
      // The line is u = m * z + b. It is first cut at the detector's edges u = +h and u = -h by
      // solving for z. For m = 0 and b between the edges, the divisions give infinities of
      // opposite sign, which clamp turns into the two detector ends.
      double u1 = h, u2 = -h, z1 = (u1 - b) / m, z2 = (u2 - b) / m;
      // Pulls an end that lies beyond the detector in z back to the nearer end and recomputes u
      // there, so the point stays on the line. With illustrative values m = 0.5, b = 0, h = 750
      // and length = 1000, u = 750 gives z = 1500, which becomes z = 1000, u = 500; the other end,
      // z = -1500, becomes z = 0, u = 0.
      auto clamp = [&](double& z, double& u) {
        if (z < 0 || z > length) {
          z = z < 0 ? 0 : length;
          u = m * z + b;
        }
      };
      clamp(z1, u1);
      clamp(z2, u2);
      if (!view) continue;
      TLine& line = view->AddLine(z1, u1, z2, u2);
      line.SetLineColor(color);
      line.SetLineStyle(1);
    }
  }
}

void RecoBaseDrawer::Vertex2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  if (reco->fVertexOpt == 0) return;
  art::ServiceHandle<evd::SliceNavigator> nav;
  for (size_t m = 0; m < reco->fVertexModules.size(); ++m) {
    std::vector<const rb::Vertex*> vertices;
    nav->GetProducts(evt, reco->fVertexModules[m], reco->fVertexInstances[m], vertices);
    std::vector<int> index = IndexOf(reco->fVertexIndex, m);
    DrawVertices2D(vertices, xzview, yzview, index);
  }
}

// A vertex has all three coordinates, so it is marked in both projections with the same colour.
// Its single time serves as both ends of the span for dimming.
void RecoBaseDrawer::DrawVertices2D(std::vector<const rb::Vertex*>& vertices, evdb::View2D* xzview,
                                    evdb::View2D* yzview, std::vector<int>& index)
{
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (!Selected(index, i)) continue;
    const rb::Vertex& v = *vertices[i];
    const int color = DimOutOfTime(v.GetT(), v.GetT(), GetClusterColor(i));
    if (xzview) xzview->AddMarker(v.GetZ(), v.GetX(), color, 5, 2.0);
    if (yzview) yzview->AddMarker(v.GetZ(), v.GetY(), color, 5, 2.0);
  }
}

void RecoBaseDrawer::Prong2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  if (reco->fProngOpt == 0 && reco->fShowerOpt == 0) return;
  art::ServiceHandle<evd::SliceNavigator> nav;
  for (size_t m = 0; m < reco->fProngModules.size(); ++m) {
    std::vector<const rb::Prong*> prongs;
    nav->GetProducts(evt, reco->fProngModules[m], reco->fProngInstances[m], prongs);
    std::vector<int> index = IndexOf(reco->fProngIndex, m);
    if (reco->fProngOpt & RecoDrawingOptions::kAS_CLUSTER) {
      // Copies the base-class pointers in the same order, so the index list and the colours by
      // position still fit. The cluster and prong styles are separate bits, and with both set the
      // prong line is added after the cluster.
      std::vector<const rb::Cluster*> clusters(prongs.begin(), prongs.end());
      DrawCluster2D(clusters, xzview, yzview, index);
    }
    if (reco->fProngOpt & RecoDrawingOptions::kAS_PRONG) DrawProng2D(prongs, xzview, yzview, index);
  }
}

// Draws each selected prong as a dashed straight line from its start along its direction,
// projected into the views it was measured in.
void RecoBaseDrawer::DrawProng2D(std::vector<const rb::Prong*>& prongs, evdb::View2D* xzview, evdb::View2D* yzview,
                                 std::vector<int>& index)
{
  for (size_t i = 0; i < prongs.size(); ++i) {
    if (!Selected(index, i)) continue;
    const rb::Prong& p = *prongs[i];
    double length = p.TotalLength();
    // A prong of zero length would give an invisible point, so a fixed length stands in and still
    // shows the direction.
    if (length == 0) length = 500;
    const int color = ObjectColor(*this, p, GetClusterColor(i));
    const TVector3 s = p.Start(), d = p.Dir();
    // A prong limited to the y view has no usable x and is left out here; one with both views
    // passes this test and the one below. The line shortens with the projection: length 100 and
    // direction (0.6, 0, 0.8) give 80 in z and 60 in x, but a level line of 80 in the y view.
    if (xzview && p.View() != geo::kY) {
      TLine& l = xzview->AddLine(s.Z(), s.X(), s.Z() + length * d.Z(), s.X() + length * d.X());
      l.SetLineColor(color), l.SetLineWidth(2), l.SetLineStyle(2);
    }
    if (yzview && p.View() != geo::kX) {
      TLine& l = yzview->AddLine(s.Z(), s.Y(), s.Z() + length * d.Z(), s.Y() + length * d.Y());
      l.SetLineColor(color), l.SetLineWidth(2), l.SetLineStyle(2);
    }
  }
}

// Shows tracks in up to three styles, each governed by its own bit and laid over the one before.
// The orthogonal hits are drawn inside DrawTrack2D, so they appear only if kAS_TRACK is set as
// well.
void RecoBaseDrawer::Track2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  if (reco->fTrackOpt == 0) return;
  for (size_t m = 0; m < reco->fTrackModules.size(); ++m) {
    std::vector<const rb::Track*> tracks =
        Tracks(evt, reco->fTrackModules[m], reco->fTrackInstances[m], reco->fClusterModules);
    std::vector<int> index = IndexOf(reco->fTrackIndex, m);
    if (reco->fTrackOpt & RecoDrawingOptions::kAS_CLUSTER) {
      std::vector<const rb::Cluster*> clusters(tracks.begin(), tracks.end());
      DrawCluster2D(clusters, xzview, yzview, index);
    }
    if (reco->fTrackOpt & RecoDrawingOptions::kAS_PRONG) {
      std::vector<const rb::Prong*> prongs(tracks.begin(), tracks.end());
      DrawProng2D(prongs, xzview, yzview, index);
    }
    if (reco->fTrackOpt & RecoDrawingOptions::kAS_TRACK) DrawTrack2D(tracks, xzview, yzview, index);
  }
}

void RecoBaseDrawer::DrawTrack2D(std::vector<const rb::Track*>& tracks, evdb::View2D* xzview, evdb::View2D* yzview,
                                 std::vector<int>& index)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  const bool ortho = reco->fTrackOpt & RecoDrawingOptions::kORTHO_HITS;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const rb::Track& t = *tracks[i];
    // A polyline needs two points. Tracks with fewer are dropped entirely, including their
    // orthogonal hits.
    if (!Selected(index, i) || t.NTrajectoryPoints() < 2) continue;
    const int color = ObjectColor(*this, t, GetClusterColor(i));
    const int n = static_cast<int>(t.NTrajectoryPoints());
    if (xzview && t.View() != geo::kY) {
      TPolyLine& p = xzview->AddPolyLine(n, color, 2, 2);
      for (int k = 0; k < n; ++k) p.SetPoint(k, t.TrajectoryPoint(k).Z(), t.TrajectoryPoint(k).X());
    }
    if (yzview && t.View() != geo::kX) {
      TPolyLine& p = yzview->AddPolyLine(n, color, 2, 2);
      for (int k = 0; k < n; ++k) p.SetPoint(k, t.TrajectoryPoint(k).Z(), t.TrajectoryPoint(k).Y());
    }
    if (!ortho) continue;
    for (unsigned c = 0; c < t.NCell(); ++c) {
      const art::Ptr<rb::CellHit> h = t.Cell(c);
      // W supplies the track's value for the coordinate this hit does not measure. That is why the
      // marker goes to the opposite projection: an x hit appears in the y-z view, at its cell's z
      // and with w as y.
      const double w = t.W(h.get());
      double xyz[3];
      Centre(h->Plane(), h->Cell(), xyz);
      evdb::View2D* view = h->View() == geo::kX ? yzview : h->View() == geo::kY ? xzview : nullptr;
      if (view) view->AddMarker(xyz[2], w, color, 20, 0.75);
    }
  }
}

// Draws prongs and tracks in one pass. In 3-D the options act only as on/off switches: any
// non-zero prong or shower option shows the prongs, any non-zero track option the tracks, whatever
// style bits are set.
void RecoBaseDrawer::Prong3D(const art::Event& evt, evdb::View3D* view)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  art::ServiceHandle<evd::SliceNavigator> nav;
  if (reco->fProngOpt != 0 || reco->fShowerOpt != 0)
    for (size_t m = 0; m < reco->fProngModules.size(); ++m) {
      std::vector<const rb::Prong*> prongs;
      nav->GetProducts(evt, reco->fProngModules[m], reco->fProngInstances[m], prongs);
      std::vector<int> index = IndexOf(reco->fProngIndex, m);
      DrawProng3D(prongs, view, index);
    }
  if (reco->fTrackOpt != 0)
    for (size_t m = 0; m < reco->fTrackModules.size(); ++m) {
      std::vector<const rb::Track*> tracks =
          Tracks(evt, reco->fTrackModules[m], reco->fTrackInstances[m], reco->fClusterModules);
      std::vector<int> index = IndexOf(reco->fTrackIndex, m);
      DrawTrack3D(tracks, view, index);
    }
}

void RecoBaseDrawer::DrawProng3D(std::vector<const rb::Prong*>& prongs, evdb::View3D* view, std::vector<int>& index)
{
  if (!view) return;
  for (size_t i = 0; i < prongs.size(); ++i) {
    if (!Selected(index, i)) continue;
    const rb::Prong& p = *prongs[i];
    // The line always has length 500, whereas DrawProng2D uses the prong's own length when it has
    // one.
    const TVector3 s = p.Start(), e = p.Start() + 500 * p.Dir();
    TPolyLine3D& l = view->AddPolyLine3D(2, ObjectColor(*this, p, GetClusterColor(i)), 1, 1);
    l.SetPoint(0, s.X(), s.Y(), s.Z());
    l.SetPoint(1, e.X(), e.Y(), e.Z());
  }
}

// Joins the trajectory points in their stored order. As in 2-D, tracks with fewer than two points
// are skipped, but here the track's view plays no part.
void RecoBaseDrawer::DrawTrack3D(std::vector<const rb::Track*>& tracks, evdb::View3D* view, std::vector<int>& index)
{
  if (!view) return;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const rb::Track& t = *tracks[i];
    if (!Selected(index, i) || t.NTrajectoryPoints() < 2) continue;
    const int n = static_cast<int>(t.NTrajectoryPoints());
    TPolyLine3D& l = view->AddPolyLine3D(n, ObjectColor(*this, t, GetClusterColor(i)), 1, 1);
    for (int k = 0; k < n; ++k) {
      const TVector3 p = t.TrajectoryPoint(k);
      l.SetPoint(k, p.X(), p.Y(), p.Z());
    }
  }
}

// Adds the time in microseconds and the charge of every hit of the configured labels. Either
// histogram may be null. Nothing is reset, so the caller must clear the histograms between events,
// and neither the hit choice nor slice dimming is consulted.
void RecoBaseDrawer::FillTQHisto(const art::Event& evt, TH1F* thisto, TH1F* qhisto)
{
  art::ServiceHandle<evd::RecoDrawingOptions> reco;
  art::ServiceHandle<evd::SliceNavigator> nav;
  for (size_t m = 0; m < reco->fCellHitModules.size(); ++m) {
    std::vector<const rb::CellHit*> hits;
    nav->GetProducts(evt, reco->fCellHitModules[m], reco->fCellHitInstances[m], hits);
    for (const rb::CellHit* h : hits) {
      if (thisto) thisto->Fill(h->TNS() / 1000);
      if (qhisto) qhisto->Fill(h->PE());
    }
  }
}

// ---- Cluster outlines -----------------------------------------------------------------------

void RecoBaseDrawer::GetClusterOutlines(const rb::Cluster* c, int view, std::vector<double>& vpts,
                                        std::vector<double>& zpts)
{
  // The view number also serves as the axis index into pos and dpos below, so only geo::kX and
  // geo::kY are valid here.
  const geo::View_t v = static_cast<geo::View_t>(view);
  const unsigned n = c->NCell(v);
  // Leaving the vectors untouched tells DrawCluster2D that there is no outline in this view. It
  // also protects the closing step, which reads the first point added.
  if (n == 0) return;
  // Lowest and highest hit cell of each plane. The map's ordering by plane is essential: the
  // outline is made by walking the planes in sequence.
  std::map<unsigned, unsigned> lowest, highest;
  for (unsigned j = 0; j < n; ++j) {
    const art::Ptr<rb::CellHit> h = c->Cell(v, j);
    // emplace does not overwrite an existing entry but returns it, so the first hit of a plane
    // sets both limits and later ones only widen them. Cells 4, 3 and 5 of one plane end as lowest
    // 3 and highest 5; unhit cells between the limits lie inside the outline.
    auto [lo, newLo] = lowest.emplace(h->Plane(), h->Cell());
    auto [hi, newHi] = highest.emplace(h->Plane(), h->Cell());
    if (!newLo) lo->second = std::min<unsigned>(lo->second, h->Cell());
    if (!newHi) hi->second = std::max<unsigned>(hi->second, h->Cell());
  }
  art::ServiceHandle<geo::Geometry> geom;
  // Appends one corner of a cell; sv and sz choose the side in the measured coordinate and in z.
  auto corner = [&](unsigned plane, unsigned cell, double sv, double sz) {
    double pos[3], dpos[3];
    geom->CellInfo(plane, cell, nullptr, pos, dpos);
    vpts.push_back(pos[view] + sv * dpos[view]);
    zpts.push_back(pos[2] + sz * dpos[2]);
  };
  // New points are appended, so the start of this outline is remembered in case the vectors
  // already hold some.
  const size_t first = vpts.size();
  for (const auto& [plane, cell] : lowest) {
    corner(plane, cell, -1, -1);
    corner(plane, cell, -1, +1);
  }
  // Out along the lower edge, back along the upper one: the reverse order keeps the polygon from
  // crossing itself. Each plane adds four points and the closing step one more, so a cluster on
  // two planes gives 9.
  for (auto it = highest.rbegin(); it != highest.rend(); ++it) {
    corner(it->first, it->second, +1, +1);
    corner(it->first, it->second, +1, -1);
  }
  vpts.push_back(vpts[first]);
  zpts.push_back(zpts[first]);
}

// Outlines the cluster's hits in one view by their convex hull, appropriate where a stepped edge
// per plane is not wanted. A bad cell number throws from CellOf, which DrawCluster2D reports.
void RecoBaseDrawer::GetClusterOutlinesConvexHull(const rb::Cluster* c, int view, std::vector<double>& vpts,
                                                  std::vector<double>& zpts) const
{
  const geo::View_t v = static_cast<geo::View_t>(view);
  std::vector<double> cv, cz;  // the corners
  for (unsigned i = 0; i < c->NCell(v); ++i) {
    const art::Ptr<rb::CellHit> h = c->Cell(v, i);
    const geo::CellGeo& cell = CellOf(h->Plane(), h->Cell());
    double xyz[3];
    cell.GetCenter(xyz);
    const double centre = xyz[view], dv = cell.HalfW(), dz = cell.HalfD();
    // All four corners are used, not the centre, so that the hull encloses whole cells and a
    // single hit still yields a rectangle with an area.
    const double corners[4][2] = {{centre - dv, xyz[2] - dz}, {centre - dv, xyz[2] + dz}, {centre + dv, xyz[2] + dz},
                                  {centre + dv, xyz[2] - dz}};
    for (const auto& k : corners) cv.push_back(k[0]), cz.push_back(k[1]);
  }
  ConvexHullWalk(cv, cz, vpts, zpts);
}

}  // namespace evd
