/*
 * Draws the simulated truth of an event into 2-D and 3-D views and writes it as text. The
 * interaction line and the momentum vectors come from the event's MCTruth products, the particle
 * tree and the trajectories from the BackTracker's particle navigator, and the energy deposits
 * from the FLSHitList products of each configured module label. The drawing methods and the two
 * MCTruth text methods return at once when their option bit is off. fHighlite is the state kept
 * between calls: HiLite() sets it and the deposit markers read it, so a change shows at the next
 * draw.
 */
#include "EventDisplay/SimulationDrawer.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "EventDisplay/Style.h"
#include "EventDisplayServices/SimulationDrawingOptions.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/ParticleNavigator.h"
#include "TDatabasePDG.h"
#include "TParticlePDG.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace evd {

namespace {

// The catch blocks end here without a rethrow, so drawing goes on after a failed product read.
void writeErrMsg(const char* operation, const cet::exception& e)
{
  mf::LogVerbatim("SimulationDrawer") << "SimulationDrawer::" << operation << " failed with message:\n" << e.what();
}

// A deposit's point in the cell's frame, in detector coordinates; false (with a message) for
// a deposit on a cell the geometry does not have.
bool ToWorld(const sim::FLSHit& h, double lx, double ly, double lz, double* world)
{
  art::ServiceHandle<geo::Geometry> geom;
  // The plane number is range checked before Plane() is called with it; a null from Cell() ends in
  // the same branch as a bad plane.
  const geo::CellGeo* cell = h.GetPlaneID() >= 0 && unsigned(h.GetPlaneID()) < geom->NPlanes()
                                 ? geom->Plane(h.GetPlaneID())->Cell(h.GetCellID())
                                 : nullptr;
  if (!cell) {
    std::cerr << "SimulationDrawer: deposit on plane " << h.GetPlaneID() << " cell " << h.GetCellID()
              << " outside the geometry, not drawn\n";
    // world is left unset here, so callers have to test the result before they read it.
    return false;
  }
  const double local[3] = {lx, ly, lz};
  cell->LocalToWorld(local, world);
  return true;
}

// Tries ROOT's particle table first, then the nucleus table, and falls back on the bare code, so
// an unknown particle still gets a label. Code 13 gives "mu-"; a code found in neither table is
// printed as its digits.
std::string ParticleName(int pdg)
{
  if (const TParticlePDG* p = TDatabasePDG::Instance()->GetParticle(pdg)) return p->GetName();
  if (const Nucleus* n = FindNucleus(pdg)) return std::string(n->symbol) + std::to_string(n->a);
  return std::to_string(pdg);
}

}  // namespace

// A track can be in the map with the value false after HiLite(id, false), so being found is not
// enough. find() is used because operator[] would insert an entry and cannot be called in a const
// method.
bool SimulationDrawer::Highlighted(int trkId) const
{
  auto it = fHighlite.find(trkId);
  return it != fHighlite.end() && it->second;
}

void SimulationDrawer::HiLite(int trkId, bool dohilite) { fHighlite[trkId] = dohilite; }

// Gathers the truths of all MCTruth products in the event into one list, whichever module made
// them. An exception is logged and not passed on, so the count returned covers what was collected
// until then.
int SimulationDrawer::GetMCTruth(const art::Event& evt, std::vector<simb::MCTruth>& mctruth)
{
  mctruth.clear();
  try {
    std::vector<art::Handle<std::vector<simb::MCTruth>>> all;
    evt.getManyByType(all);
    for (const auto& h : all)
      for (const simb::MCTruth& t : *h) mctruth.push_back(t);
  }
  catch (const cet::exception& e) {
    writeErrMsg("GetMCTruth", e);
  }
  return static_cast<int>(mctruth.size());
}

// Replaces the contents of hits with copies of the lists stored under label. On failure the list
// stays empty and 0 is returned, so the callers' loops do nothing and go on to the next label.
int SimulationDrawer::GetFLSHits(const art::Event& evt, const char* label, std::vector<sim::FLSHitList>& hits)
{
  hits.clear();
  try {
    art::Handle<std::vector<sim::FLSHitList>> h;
    evt.getByLabel(label, h);
    for (const sim::FLSHitList& l : *h) hits.push_back(l);  // a missing product throws here
  }
  catch (const cet::exception& e) {
    writeErrMsg("GetFLSHits", e);
  }
  return static_cast<int>(hits.size());
}

// The code ranges do not overlap, so the order of the tests does not matter: 1004 gives " (RES)",
// 1007 gives " (NC)". A code outside them, such as the -1 passed when no neutrino is set, gives an
// empty suffix.
std::string SimulationDrawer::ShortInteractionSuffix(int t) const
{
  if (t == 0 || t == 1001) return " (QE)";
  if (t == 1 || (t >= 1003 && t <= 1005) || (t >= 1010 && t <= 1012)) return " (RES)";
  if (t == 2 || t == 1091) return " (DIS)";
  if (t == 3 || t == 1097) return " (COH)";
  if (t == 1002 || (t >= 1006 && t <= 1009) || (t >= 1013 && t <= 1016) || t == 1092) return " (NC)";
  return "";
}

void SimulationDrawer::MCTruthShortText(const art::Event& evt, evdb::View2D* view)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  // fText holds bits, so the short and the long text can be switched on together.
  if (!(opt->fText & SimulationDrawingOptions::kTEXT_SHORT) || !view) return;
  std::vector<simb::MCTruth> truths;
  GetMCTruth(evt, truths);
  if (truths.size() > 10) {
    view->AddLatex(0.03, 0.2, "Too many MCTruths...").SetTextSize(0.6);
    return;
  }
  char buf[512];
  for (const simb::MCTruth& truth : truths) {
    const std::string origin = truth.Origin() == simb::kCosmicRay ? "c-ray: " : "";
    std::string incoming, outgoing;
    for (int i = 0; i < truth.NParticles(); ++i) {
      const simb::MCParticle& p = truth.GetParticle(i);
      const int c = Style::ColorFromPDG(p.PdgCode());
      const std::string name = Style::LatexName(p.PdgCode());
      // The momentum is left out up to 0.05 GeV/c, where one decimal would round it to about 0.0;
      // 0.26 GeV/c prints as 0.3.
      if (p.P() > 0.05) std::snprintf(buf, sizeof buf, "#color[%d]{%s #scale[0.75]{[%.1f GeV/c]}}", c, name.c_str(), p.P());
      else std::snprintf(buf, sizeof buf, "#color[%d]{%s}", c, name.c_str());
      // The reference is bound before the status is checked. Only status 0 (incoming) and 1
      // (outgoing) get past the next line, so other particles add nothing to either list.
      std::string& list = p.StatusCode() == 0 ? incoming : outgoing;
      if (p.StatusCode() != 0 && p.StatusCode() != 1) continue;
      if (!list.empty()) list += " + ";
      list += buf;
    }
    std::string line;
    // With no origin tag and no incoming particle there is nothing to put left of the arrow, so
    // the outgoing list stands alone, without arrow or suffix.
    if (origin.empty() && incoming.empty()) line = outgoing;
    else
      line = origin + incoming + " #rightarrow " + outgoing +
             ShortInteractionSuffix(truth.NeutrinoSet() ? truth.GetNeutrino().InteractionType() : -1);
    view->AddLatex(0.03, 0.2, line.c_str()).SetTextSize(0.6);
  }
}

// Needs no event argument, since the tree comes from the BackTracker. Each primary starts at depth
// 1, and its leading dash is written here because PrintParticleAndOffspring() does not indent the
// first line it prints.
std::string SimulationDrawer::ParticleTree() const
{
  std::stringstream text;
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  for (int n = 0; n < nav.NumberOfPrimaries(); ++n) {
    const sim::Particle* p = nav.Primary(n);
    if (!p) continue;
    text << "──";
    PrintParticleAndOffspring(text, p, "  ", 1);
  }
  return text.str();
}

void SimulationDrawer::MCTruthLongText(const art::Event&, evdb::View2D*)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  if (!(opt->fText & SimulationDrawingOptions::kTEXT_LONG)) return;
  mf::LogVerbatim("SimulationDrawer") << ParticleTree();
}

// Prints one particle on its own line, then calls itself for the daughters. The caller has already
// written the branch sign before that line; prefix is what goes in front of the daughters' lines.
void SimulationDrawer::PrintParticleAndOffspring(std::stringstream& text, const sim::Particle* p, std::string prefix,
                                                 int depth) const
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  // Kinetic energy in GeV, printed in the unit that suits its size: 0.25 becomes "250.0 MeV" and
  // 0.0005 becomes "500.0 keV".
  const double k = p->E() - p->Mass();
  char energy[64];
  if (k > 1) std::snprintf(energy, sizeof energy, "%.1lf GeV", k);
  else if (k > 0.001) std::snprintf(energy, sizeof energy, "%.1lf MeV", 1000 * k);
  else std::snprintf(energy, sizeof energy, "%.1lf keV", 1e6 * k);
  text << ParticleName(p->PdgCode()) << "\t(" << energy << ")\t[" << p->Process() << "]";
  if (opt->fTextIncludeVertex) text << " at (" << p->Vx() << ", " << p->Vy() << ", " << p->Vz() << ")";
  text << "\n";
  // A limit below 1 means no limit. With limit 1 only the primaries are printed, as 1 < 1 fails;
  // with limit 2 their daughters follow.
  if (!(depth < opt->fTextDepthLimit || opt->fTextDepthLimit < 1)) return;
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  const int n = p->NumberDaughters();
  for (int i = 0; i < n; ++i) {
    auto it = nav.find(p->Daughter(i));
    if (it == nav.end() || !it->second) continue;
    // The last daughter closes the branch, so the lines below it carry blanks; the others pass on
    // a vertical bar that leads down to the next sibling.
    if (i == n - 1) {
      text << prefix << "└──";
      PrintParticleAndOffspring(text, it->second, prefix + "     ", depth + 1);
    }
    else {
      text << prefix << "├──";
      PrintParticleAndOffspring(text, it->second, prefix + "│  ", depth + 1);
    }
  }
}

void SimulationDrawer::MCTruthVectors2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  if (!(opt->fDraw & SimulationDrawingOptions::kDRAW_VECTORS)) return;
  std::vector<simb::MCTruth> truths;
  GetMCTruth(evt, truths);
  for (const simb::MCTruth& truth : truths)
    for (int i = 0; i < truth.NParticles(); ++i) {
      const simb::MCParticle& p = truth.GetParticle(i);
      if (p.StatusCode() != 0 && p.StatusCode() != 1) continue;
      // The line is 100 length units per GeV/c, so 0.5 GeV/c gives 50. The cut below drops momenta
      // under 0.001 GeV/c and also keeps a zero momentum out of the divisions by P().
      double r = 100 * p.P();
      if (r < 0.1) continue;
      // An incoming particle is drawn backwards from its vertex, so that its line ends there. With
      // momentum 2 along +z it runs from z0 to z0 - 200, an outgoing one to z0 + 200.
      if (p.StatusCode() == 0) r = -r;
      const double x0 = p.Vx(), y0 = p.Vy(), z0 = p.Vz();
      const double x1 = x0 + r * p.Px() / p.P(), y1 = y0 + r * p.Py() / p.P(), z1 = z0 + r * p.Pz() / p.P();
      if (xzview) Style::FromPDG(xzview->AddLine(z0, x0, z1, x1), p.PdgCode());
      if (yzview) Style::FromPDG(yzview->AddLine(z0, y0, z1, y1), p.PdgCode());
    }
}

void SimulationDrawer::MCTruthVectors3D(const art::Event& evt, evdb::View3D* view)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  if (!(opt->fDraw & SimulationDrawingOptions::kDRAW_VECTORS) || !view) return;
  std::vector<simb::MCTruth> truths;
  GetMCTruth(evt, truths);
  for (const simb::MCTruth& truth : truths)
    for (int i = 0; i < truth.NParticles(); ++i) {
      const simb::MCParticle& p = truth.GetParticle(i);
      if (p.StatusCode() != 0 && p.StatusCode() != 1) continue;
      // Scale, cut and sign match MCTruthVectors2D(); change both together or the views will
      // disagree.
      double r = 100 * p.P();
      if (r < 0.1) continue;
      if (p.StatusCode() == 0) r = -r;
      const int pdg = p.PdgCode();
      TPolyLine3D& l = view->AddPolyLine3D(2, Style::ColorFromPDG(pdg), Style::LineWidthFromPDG(pdg),
                                           Style::LineStyleFromPDG(pdg));
      l.SetPoint(0, p.Vx(), p.Vy(), p.Vz());
      l.SetPoint(1, p.Vx() + r * p.Px() / p.P(), p.Vy() + r * p.Py() / p.P(), p.Vz() + r * p.Pz() / p.P());
    }
}

void SimulationDrawer::MCTruthTrajectories2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  MCTruthTrajectoriesAnyD(evt, xzview, yzview, nullptr);
}

void SimulationDrawer::MCTruthTrajectories3D(const art::Event& evt, evdb::View3D* view)
{
  MCTruthTrajectoriesAnyD(evt, nullptr, nullptr, view);
}

// Shared by the 2-D and 3-D entry points, which pass null for the views they do not have; a null
// view gets no line, and each trajectory is walked once for all the views given.
void SimulationDrawer::MCTruthTrajectoriesAnyD(const art::Event&, evdb::View2D* xzview, evdb::View2D* yzview,
                                               evdb::View3D* view3D)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  if (!(opt->fDraw & SimulationDrawingOptions::kDRAW_TRAJECT)) return;
  art::ServiceHandle<cheat::BackTracker> bt;
  for (const auto& [id, particle] : bt->ParticleNavigator()) {
    if (!particle) continue;
    const int pdg = particle->PdgCode();
    // Neutrinos and, through abs(), antineutrinos are skipped even when neutrals are switched on.
    if (std::abs(pdg) == 12 || std::abs(pdg) == 14 || std::abs(pdg) == 16) continue;
    const int c = Style::ColorFromPDG(pdg), w = Style::LineWidthFromPDG(pdg), s = Style::LineStyleFromPDG(pdg);
    // Line style 1 (solid) is the test for a charged particle here, so a change to the styles in
    // Style also changes which tracks this option hides.
    if (!(opt->fDraw & SimulationDrawingOptions::kDRAW_NEUTRALS) && s != 1) continue;
    const int n = static_cast<int>(particle->NumberTrajectoryPoints());
    TPolyLine* xz = xzview ? &xzview->AddPolyLine(n, c, w, s) : nullptr;
    TPolyLine* yz = yzview ? &yzview->AddPolyLine(n, c, w, s) : nullptr;
    TPolyLine3D* l3 = view3D ? &view3D->AddPolyLine3D(n, c, w, s) : nullptr;
    // kCannotPick makes ROOT pass over the lines when it looks for the object under the mouse.
    if (xz) xz->SetBit(kCannotPick);
    if (yz) yz->SetBit(kCannotPick);
    if (l3) l3->SetBit(kCannotPick);
    for (int k = 0; k < n; ++k) {
      const TLorentzVector& pos = particle->Position(k);
      if (xz) xz->SetPoint(k, pos.Z(), pos.X());
      if (yz) yz->SetPoint(k, pos.Z(), pos.Y());
      if (l3) l3->SetPoint(k, pos.X(), pos.Y(), pos.Z());
    }
  }
}

void SimulationDrawer::FLSHit2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  if (!(opt->fDraw & SimulationDrawingOptions::kDRAW_HITS)) return;
  for (const std::string& label : opt->fFLSHitListModules) {
    std::vector<sim::FLSHitList> lists;
    GetFLSHits(evt, label.c_str(), lists);
    // One marker set per colour and view, made afresh for each label, so that many deposits share
    // a few graphics objects.
    std::map<int, TPolyMarker*> xzMarkers, yzMarkers;
    for (const sim::FLSHitList& list : lists)
      for (const sim::FLSHit& h : list.fHits) {
        // The option is scaled by 0.001 to the unit of GetEdep(): a threshold of 5 drops deposits
        // below 0.005.
        if (h.GetEdep() < opt->fFLSHitThresh * 0.001) continue;
        if (opt->fFLSHitStyle == SimulationDrawingOptions::kFLSHIT_AS_LINE) {
          const int n = h.GetNPoints();
          for (evdb::View2D* view : {xzview, yzview}) {
            if (!view) continue;
            TPolyLine& l = view->AddPolyLine(n, 1, 0, 1);
            Style::FromPDG(l, h.GetPDG());
            for (int i = 0; i < n; ++i) {
              double w[3];
              if (!ToWorld(h, h.GetX(i), h.GetY(i), h.GetZ(i), w)) break;
              l.SetPoint(i, w[2], view == xzview ? w[0] : w[1]);
            }
          }
          continue;
        }
        double w[3];
        // The point count is tested first, so the averages are not asked of a deposit without
        // points.
        if (h.GetNPoints() == 0 || !ToWorld(h, h.GetXAverage(), h.GetYAverage(), h.GetZAverage(), w)) continue;
        const int c = Style::ColorFromPDG(h.GetPDG());
        for (evdb::View2D* view : {xzview, yzview}) {
          if (!view) continue;
          auto& markers = view == xzview ? xzMarkers : yzMarkers;
          // A reference to the map slot: the first deposit of a colour finds it null and stores
          // the new marker set there, and later ones append at index GetN().
          TPolyMarker*& pm = markers[c];
          if (!pm) pm = &view->AddPolyMarker(0, c, 7, 0.5);
          const double u = view == xzview ? w[0] : w[1];
          pm->SetPoint(pm->GetN(), w[2], u);
          // A highlighted track's deposits get an open circle on top of the normal marker, in the
          // same colour.
          if (Highlighted(h.GetTrackID())) view->AddMarker(w[2], u, c, 24, 0.5);
        }
      }
  }
}

void SimulationDrawer::FLSHit3D(const art::Event& evt, evdb::View3D* view)
{
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  if (!(opt->fDraw & SimulationDrawingOptions::kDRAW_HITS) || !view) return;
  for (const std::string& label : opt->fFLSHitListModules) {
    std::vector<sim::FLSHitList> lists;
    GetFLSHits(evt, label.c_str(), lists);
    for (const sim::FLSHitList& list : lists)
      for (const sim::FLSHit& h : list.fHits) {
        if (h.GetEdep() < opt->fFLSHitThresh * 0.001) continue;
        double w[3];
        // The marker sits midway between entry and exit, where the 2-D view uses the average of
        // the points: entry 1 and exit 3 give 2.
        if (h.GetNPoints() == 0 || !ToWorld(h, 0.5 * (h.GetEntryX() + h.GetExitX()), 0.5 * (h.GetEntryY() + h.GetExitY()),
                                            0.5 * (h.GetEntryZ() + h.GetExitZ()), w))
          continue;
        const int c = Style::ColorFromPDG(h.GetPDG());
        view->AddPolyMarker3D(1, c, 7, 0.5).SetPoint(0, w[0], w[1], w[2]);
        if (Highlighted(h.GetTrackID())) view->AddPolyMarker3D(1, c, 24, 1.0).SetPoint(0, w[0], w[1], w[2]);
      }
  }
}

// The ranges start inverted, minimum 1e10 and maximum -1e10, and stay so for a null event or when
// no deposit counts. Callers can recognise an empty range by min > max.
void SimulationDrawer::GetLimits(const art::Event* evt, double& xmin, double& xmax, double& ymin, double& ymax,
                                 double& zmin, double& zmax, const std::set<geo::OfflineChan>& hmap)
{
  xmin = ymin = zmin = 1e10;
  xmax = ymax = zmax = -1e10;
  if (!evt) return;
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  art::ServiceHandle<geo::Geometry> geom;
  for (const std::string& label : opt->fFLSHitListModules) {
    std::vector<sim::FLSHitList> lists;
    GetFLSHits(*evt, label.c_str(), lists);
    for (const sim::FLSHitList& list : lists)
      for (const sim::FLSHit& h : list.fHits) {
        const geo::OfflineChan chan(h.GetPlaneID(), h.GetCellID());
        // An empty hmap means no selection, so every deposit counts; otherwise only those on the
        // listed channels do.
        if (!hmap.empty() && !hmap.count(chan)) continue;
        geo::View_t view;
        double pos[3];
        geom->CellInfo(h.GetPlaneID(), h.GetCellID(), &view, pos);
        // The comma keeps both updates under the one if. A cell in an X plane widens x and z but
        // not y, so an event with deposits in one view only leaves the other transverse range
        // inverted.
        if (view == geo::kX) xmin = std::min(xmin, pos[0]), xmax = std::max(xmax, pos[0]);
        if (view == geo::kY) ymin = std::min(ymin, pos[1]), ymax = std::max(ymax, pos[1]);
        zmin = std::min(zmin, pos[2]), zmax = std::max(zmax, pos[2]);
      }
  }
}

// Spans the earliest entry to the latest exit over all labels. As in GetLimits(), tmin > tmax
// means that nothing was found.
void SimulationDrawer::GetTimeLimits(const art::Event* evt, double& tmin, double& tmax)
{
  tmin = FLT_MAX;
  tmax = -FLT_MAX;
  if (!evt) return;
  art::ServiceHandle<evd::SimulationDrawingOptions> opt;
  for (const std::string& label : opt->fFLSHitListModules) {
    std::vector<sim::FLSHitList> lists;
    GetFLSHits(*evt, label.c_str(), lists);
    for (const sim::FLSHitList& list : lists)
      for (const sim::FLSHit& h : list.fHits) {
        if (h.GetNPoints() == 0) continue;  // no times
        tmin = std::min<double>(tmin, h.GetEntryT());
        tmax = std::max<double>(tmax, h.GetExitT());
      }
  }
}

}  // namespace evd
