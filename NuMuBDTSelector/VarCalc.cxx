/*
 * Screens an event and then derives the selector's inputs from the same event records. The
 * preselection returns at its first failed test; the second method repeats the slice and track
 * filters but not the checks for empty lists, so it relies on the first having passed. The slice
 * with the most cells supplies the vertex energy and the total energy, while the two-view tracks
 * supply length, ratio and average energy. Neither method keeps state: results leave through the
 * return value or the reference arguments.
 */
#include "NuMuBDTSelector/VarCalc.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/RecoHit.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace numubdtsel {

namespace {

// Needs cells in both views: 10 cells split 6 and 4 pass, 10 cells all in X fail, and a track
// without cells fails because 0 equals 0.
bool IsTwoView(const rb::Track& t) { return t.NCell() != t.NXCell() && t.NCell() != t.NYCell(); }

// a / b as IEEE division gives it, without the invalid operation of 0/0.
double Quotient(double a, double b)
{
  if (b == 0 && (a == 0 || std::isnan(a))) return std::numeric_limits<double>::quiet_NaN();
  return a / b;
}

}  // namespace

bool VarCalc::PassPreselectionCut(const art::Event& evt) const
{
  auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>("generator");
  if (truths->empty()) return false;
  if (std::abs(truths->front().GetNeutrino().Nu().PdgCode()) != 14) return false;

  bool slice = false;
  for (const rb::Cluster& c : *evt.getValidHandle<std::vector<rb::Cluster>>("slicer"))
    if (!c.IsNoise()) slice = true;
  if (!slice) return false;

  bool twoView = false;
  for (const rb::Track& t : *evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel))
    if (IsTwoView(t)) twoView = true;
  if (!twoView) return false;

  auto vertices = evt.getValidHandle<std::vector<rb::Vertex>>("elasticarmshs");
  if (vertices->empty()) return false;
  const rb::Vertex& v = vertices->front();
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const double margin = 100, len = geom.DetLength(), w = geom.DetHalfWidth(), h = geom.DetHalfHeight();
  // Z runs from 0 at the front face while X and Y are centred on 0, hence the different lower
  // bounds. A vertex exactly 100 from a face passes; only a smaller distance is rejected.
  if (v.GetZ() < margin || v.GetZ() > len - margin) return false;
  if (v.GetX() < margin - w || v.GetX() > w - margin) return false;
  if (v.GetY() < margin - h || v.GetY() > h - margin) return false;
  return true;
}

void VarCalc::SetInputVariables(const art::Event& evt, float& longestTrackLength, float& normVertexEnergy,
                                float& longestTrackAvgEnergy, float& trackLengthRatio, float& totalGeV) const
{
  // These pointers refer to objects owned by the event, so they must not be kept beyond this call.
  std::vector<const rb::Cluster*> slices;
  for (const rb::Cluster& c : *evt.getValidHandle<std::vector<rb::Cluster>>("slicer"))
    if (!c.IsNoise()) slices.push_back(&c);
  std::vector<const rb::Track*> tracks;
  for (const rb::Track& t : *evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel))
    if (IsTwoView(t)) tracks.push_back(&t);

  longestTrackLength = 0;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i]->TotalLength() > longestTrackLength) {
      longestTrackLength = static_cast<float>(tracks[i]->TotalLength());
      // The index is kept beside the length because the average energy below has to come from this
      // same track.
      longest = i;
    }
  float second = 0;
  // The longest track is left out by index, not by length, so two equally long tracks give a ratio
  // of 1. A single track leaves this at 0.
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (i != longest && tracks[i]->TotalLength() > second) second = static_cast<float>(tracks[i]->TotalLength());

  // front() needs at least one non-noise slice. On a tie in cell count the earlier slice stays.
  const rb::Cluster* nuSlice = slices.front();
  for (const rb::Cluster* c : slices)
    if (c->NCell() > nuSlice->NCell()) nuSlice = c;

  const rb::Vertex& v = evt.getValidHandle<std::vector<rb::Vertex>>("elasticarmshs")->front();
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const double radius = 100;
  float vertexE = 0;
  for (const geo::View_t view : {geo::kX, geo::kY}) {
    const art::PtrVector<rb::CellHit>& hits = view == geo::kX ? nuSlice->XCells() : nuSlice->YCells();
    for (const art::Ptr<rb::CellHit>& h : hits) {
      TVector3 c;
      geom.Plane(h->Plane())->Cell(h->Cell())->GetCenter(c);
      // A hit measures one transverse coordinate, so its distance to the vertex is taken within
      // its own view: 60 across and 80 along z make exactly 100, which still counts.
      const double dt = view == geo::kX ? c.X() - v.GetX() : c.Y() - v.GetY();
      const double dz = c.Z() - v.GetZ();
      if (dt * dt + dz * dz > radius * radius) continue;
      const rb::RecoHit rh = nuSlice->RecoHit(h);
      if (rh.IsCalibrated()) vertexE += static_cast<float>(rh.GeV());
    }
  }
  // 3.14, not pi: the trained selector expects this normalisation.
  normVertexEnergy = static_cast<float>(Quotient(vertexE / (3.14 * radius * radius), longestTrackLength));
  longestTrackAvgEnergy = static_cast<float>(Quotient(tracks.empty() ? 0 : tracks[longest]->TotalGeV(), longestTrackLength));
  trackLengthRatio = static_cast<float>(Quotient(second, longestTrackLength));
  totalGeV = static_cast<float>(nuSlice->TotalGeV());
}

}  // namespace numubdtsel
