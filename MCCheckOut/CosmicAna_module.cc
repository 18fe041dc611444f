// mcchk::CosmicAna: checks simulated cosmic-ray events: deposits per event and their positions
// in two views, each particle's closest approach to the detector centre, and for every muon,
// photon and electron with deposits its arrival angles and energy (in three energy bands) and a
// "cosmics" tree entry with its path through the detector.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "Simulation/FLSHitList.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TTree.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace mcchk {

/// One "cosmics" tree entry (the branch "cr").
struct CRINFO {
  // Direction cosines of the first trajectory point's momentum. The members must keep the order
  // and types of the leaf list in beginJob: ROOT reads the struct by offset, and putting the
  // thirteen doubles ahead of the three ints leaves no padding between leaves.
  double dcosX, dcosY, dcosZ;
  // World coordinates of the path's end with the larger y; endX to endZ hold the other end.
  // analyze swaps the two when needed, so this need not be where the particle came in.
  double vtxX, vtxY, vtxZ;
  double endX, endY, endZ;
  double avCellsX, avCellsY;
  // energy is the total energy at the first trajectory point, in GeV; length is the straight line
  // between the two ends.
  double energy, length;
  int run, event, pdg;
};

// beginJob books the output, then analyze makes two passes per event: one over the deposits of the
// first list, one over the simulated particles with the deposits BackTracker assigns to them. The
// second pass reuses fCRInfo and the counting tables from particle to particle.
class CosmicAna : public art::EDAnalyzer {
public:
  explicit CosmicAna(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  // Histograms of one particle kind. angles takes any energy, while lo, mi and hi split the same
  // entries at 1 and 10 GeV; a particle of exactly 1 GeV goes to mi and one of exactly 10 GeV to
  // hi.
  struct HistSet {
    TH2F *angles, *lo, *mi, *hi;
    TH1F *cosQ, *energy;
  };
  // Puts kind into the histogram names, so "Photon" gives fPhotonAngles and fPhotonEnergy; a kind
  // must therefore be used once per job. emax sets just the upper edge of the energy axis.
  HistSet BookSet(const char* kind, double emax);
  /// Mean hit cells per hit plane of each view over a particle's deposits.
  void CountCells(const std::vector<sim::FLSHit>& deposits, double& avX, double& avY);
  // Converts a point from the frame of the given cell to world coordinates, and throws if the
  // plane has no such cell.
  void ToWorld(int plane, int cell, const double* local, double* world) const;

  std::string fFLSHitListLabel, fRawDataLabel;
  TH1F* fNhitHisto = nullptr;
  // Distance of closest approach, split by whether the particle left deposits: 0 for those
  // without, 1 for those with.
  TH1F *fDminHisto0 = nullptr, *fDminHisto1 = nullptr;
  HistSet fPhoton{}, fElectron{}, fMuon{};
  TH2F *hitsYZ = nullptr, *hitsXZ = nullptr;
  // Buffer behind the tree branch, which keeps its address. analyze overwrites all its fields
  // before each Fill, so nothing carries over from the previous particle.
  CRINFO fCRInfo{};
  TTree* fTree = nullptr;

  // Per-plane, per-cell deposit counts: allocated at the first event, cleared through the cells
  // touched, so a particle costs only its own deposits.
  unsigned fNCellsPerPlane = 0;
  // Indexed by plane * fNCellsPerPlane + cell: with 100 cells per plane, cell 5 of plane 2 sits at
  // 205. Entries must be back at zero when CountCells returns.
  std::vector<int> fCellCount;
  // Number of distinct hit cells in each plane, however many deposits a cell has.
  std::vector<int> fCellsInPlane;
  // Entries made non-zero by the current particle, recorded once each; they drive both the
  // averaging and the clearing.
  std::vector<unsigned> fTouchedCells, fTouchedPlanes;
  art::ServiceHandle<geo::Geometry> fGeom;
};

CosmicAna::CosmicAna(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fFLSHitListLabel(p.get<std::string>("FLSHitListLabel")),
    fRawDataLabel(p.get<std::string>("RawDataLabel", "daq"))
{}

CosmicAna::HistSet CosmicAna::BookSet(const char* kind, double emax)
{
  art::ServiceHandle<art::TFileService> tfs;
  const std::string k(kind);
  HistSet s;
  s.angles = tfs->make<TH2F>(("f" + k + "Angles").c_str(), ";x;y", 36, -180, 180, 50, -1, 1);
  s.lo = tfs->make<TH2F>(("f" + k + "AnglesLo").c_str(), ";x;y", 36, -180, 180, 50, -1, 1);
  s.mi = tfs->make<TH2F>(("f" + k + "AnglesMi").c_str(), ";x;y", 36, -180, 180, 50, -1, 1);
  s.hi = tfs->make<TH2F>(("f" + k + "AnglesHi").c_str(), ";x;y", 36, -180, 180, 50, -1, 1);
  s.cosQ = tfs->make<TH1F>(("f" + k + "CosQ").c_str(), ";cos#theta;tracks", 50, -1, 1);
  s.energy = tfs->make<TH1F>(("f" + k + "Energy").c_str(), ";E (GeV)", 200, 0, emax);
  return s;
}

void CosmicAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fNhitHisto = tfs->make<TH1F>("fNhitHisto", ";hits/20 usec;spills", 200, 0, 20000);
  fDminHisto0 = tfs->make<TH1F>("fDminHisto0", ";d (cm);", 100, 0, 50000);
  fDminHisto1 = tfs->make<TH1F>("fDminHisto1", ";d (cm);", 100, 0, 50000);
  fPhoton = BookSet("Photon", 5);
  fElectron = BookSet("Electron", 10);
  fMuon = BookSet("Muon", 100);
  hitsYZ = tfs->make<TH2F>("hitsYZ", ";z (cm); y (cm)", 1500, 0, 1500, 400, -200, 200);
  hitsXZ = tfs->make<TH2F>("hitsXZ", ";z (cm); X (cm)", 1500, 0, 1500, 400, -200, 200);
  fTree = tfs->make<TTree>("cosmics", "cosmics");
  fTree->Branch("cr", &fCRInfo,
                "dcosX/D:dcosY/D:dcosZ/D:vtxX/D:vtxY/D:vtxZ/D:endX/D:endY/D:endZ/D:avCellsX/D:avCellsY/D:"
                "energy/D:length/D:run/I:event/I:pdg/I",
                32000);
}

void CosmicAna::ToWorld(int plane, int cell, const double* local, double* world) const
{
  const geo::CellGeo* c = fGeom->Plane(plane)->Cell(cell);
  if (!c)
    throw cet::exception("CosmicAna") << "deposit in plane " << plane << " names cell " << cell
                                      << ", which the geometry does not hold";
  c->LocalToWorld(local, world);
}

// Counts distinct cells per plane, then averages over the planes that were hit. X-view planes with
// 1 and 3 hit cells give avX = 2; planes without a hit do not lower the mean.
void CosmicAna::CountCells(const std::vector<sim::FLSHit>& deposits, double& avX, double& avY)
{
  const unsigned nPlanes = fGeom->NPlanes();
  if (fCellCount.empty()) {
    // The row width is the larger cell count of the first two planes, and plane 1 is asked for
    // only if it exists.
    fNCellsPerPlane = std::max(fGeom->Plane(0)->Ncells(), nPlanes > 1 ? fGeom->Plane(1)->Ncells() : 0u);
    fCellCount.assign(std::size_t(nPlanes) * fNCellsPerPlane, 0);
    fCellsInPlane.assign(nPlanes, 0);
  }
  for (const sim::FLSHit& d : deposits) {
    const unsigned plane = d.GetPlaneID(), cell = d.GetCellID();
    // A negative id becomes a huge unsigned number here, so this test also keeps it from indexing
    // the tables.
    if (plane >= fCellsInPlane.size() || cell >= fNCellsPerPlane) continue;  // outside the table's detector
    const unsigned idx = plane * fNCellsPerPlane + cell;
    // The post-increment lets just the first deposit in a cell through, so repeated deposits do
    // not raise the plane's cell count.
    if (fCellCount[idx]++ == 0) {
      fTouchedCells.push_back(idx);
      if (fCellsInPlane[plane]++ == 0) fTouchedPlanes.push_back(plane);
    }
  }
  double sum[2] = {0, 0};
  int planes[2] = {0, 0};
  for (unsigned plane : fTouchedPlanes) {
    // Any view other than kX is counted as the second one.
    const int v = fGeom->Plane(plane)->View() == geo::kX ? 0 : 1;
    sum[v] += fCellsInPlane[plane];
    ++planes[v];
    fCellsInPlane[plane] = 0;
  }
  for (unsigned idx : fTouchedCells) fCellCount[idx] = 0;
  fTouchedCells.clear();
  fTouchedPlanes.clear();
  // A view without hit planes reports 0 instead of dividing by zero.
  avX = planes[0] ? sum[0] / planes[0] : 0;
  avY = planes[1] ? sum[1] / planes[1] : 0;
}

void CosmicAna::analyze(const art::Event& evt)
{
  const auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fFLSHitListLabel);
  (void)evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDataLabel);  // must be present
  const int run = static_cast<int>(evt.run()), event = static_cast<int>(evt.event());

  // Without any deposit list there is no first list to histogram.
  if (!lists->empty()) {
    const std::vector<sim::FLSHit>& hits = lists->front().fHits;
    fNhitHisto->Fill(hits.size());
    for (const sim::FLSHit& d : hits) {
      // Midpoint of the deposit in its cell's own frame, which has to go through ToWorld before it
      // can be plotted with points from other cells.
      const double local[3] = {0.5 * (d.GetEntryX() + d.GetExitX()), 0.5 * (d.GetEntryY() + d.GetExitY()),
                               0.5 * (d.GetEntryZ() + d.GetExitZ())};
      double world[3];
      ToWorld(d.GetPlaneID(), d.GetCellID(), local, world);
      // A Y-view plane contributes its y coordinate and the others their x, both against z.
      if (fGeom->Plane(d.GetPlaneID())->View() == geo::kY) hitsYZ->Fill(world[2], world[1]);
      else hitsXZ->Fill(world[2], world[0]);
    }
  }

  art::ServiceHandle<cheat::BackTracker> bt;
  // Taking half the length as the centre means world z runs from 0 at one end of the detector to
  // DetLength at the other.
  const double centre[3] = {0, 0, 0.5 * fGeom->DetLength()};
  // -1 stands for "none found". If several particles qualify, the last one in the loop supplies
  // the value.
  double electronE = -1, photonE = -1;
  for (const auto& [id, particle] : bt->ParticleNavigator()) {
    const TLorentzVector& x = particle->Position(0);
    const TLorentzVector& p = particle->Momentum(0);
    const double start[3] = {x.X(), x.Y(), x.Z()};
    const double dir[3] = {p.Px(), p.Py(), p.Pz()};
    double closest[3];
    // The path is taken as a straight line through the first trajectory point along the initial
    // momentum.
    const double d = geo::ClosestApproach(centre, start, dir, closest);
    const std::vector<sim::FLSHit> deposits = bt->ParticleToFLSHit(particle->TrackId());
    const int code = particle->PdgCode();
    if (deposits.empty()) {
      fDminHisto0->Fill(d);
    } else {
      fDminHisto1->Fill(d);
      // The distance is in cm, so 10000 is the 100 m that the message text refers to.
      if (d > 10000)
        mf::LogVerbatim("CosmicAna") << "dmin.gt.100 " << run << " " << event << " " << code << " " << x.X() << " "
                                     << x.Y() << " " << x.Z() << " " << p.Px() << " " << p.Py() << " " << p.Pz()
                                     << " " << d;
    }
    HistSet* set = nullptr;
    // The absolute value puts a particle and its antiparticle in the same set, as with codes 13
    // and -13.
    switch (std::abs(code)) {
      case 13: set = &fMuon; break;
      case 22: set = &fPhoton; break;
      case 11: set = &fElectron; break;
      default: break;
    }
    if (!set || deposits.empty()) continue;

    const double P = p.P(), E = p.E();
    // The minus sign makes 1 mean straight down along -y. A momentum of (0, -3, 4) gives 0.6.
    const double cosQ = -p.Py() / P;
    // Angle in the x-z plane from +x towards +z, in degrees from -180 to 180 as the axes expect;
    // the momentum (0, -3, 4) gives 90.
    const double phi = std::atan2(p.Pz(), p.Px()) * 57.29577951308232;
    set->cosQ->Fill(cosQ);
    set->angles->Fill(phi, cosQ);
    (E < 1 ? set->lo : E < 10 ? set->mi : set->hi)->Fill(phi, cosQ);
    set->energy->Fill(E);

    fCRInfo.run = run;
    fCRInfo.event = event;
    fCRInfo.pdg = code;
    fCRInfo.dcosX = p.Px() / P;
    fCRInfo.dcosY = p.Py() / P;
    fCRInfo.dcosZ = p.Pz() / P;
    fCRInfo.energy = E;
    // Search for the earliest entry and the latest exit by time, starting from the front deposit;
    // with a single deposit both pointers stay on it.
    const sim::FLSHit* first = &deposits.front();
    const sim::FLSHit* last = first;
    double tStart = first->GetEntryT(), tEnd = first->GetExitT();
    for (std::size_t k = 1; k < deposits.size(); ++k) {
      const sim::FLSHit& dep = deposits[k];
      if (dep.GetEntryT() < tStart) {
        first = &dep;
        tStart = dep.GetEntryT();
      } else if (dep.GetExitT() > tEnd) {
        last = &dep;
        tEnd = dep.GetExitT();
      }
    }
    const double entryLocal[3] = {first->GetEntryX(), first->GetEntryY(), first->GetEntryZ()};
    const double exitLocal[3] = {last->GetExitX(), last->GetExitY(), last->GetExitZ()};
    double vtx[3], end[3];
    // The two points belong to different cell frames in general, so each is converted with its own
    // plane and cell.
    ToWorld(first->GetPlaneID(), first->GetCellID(), entryLocal, vtx);
    ToWorld(last->GetPlaneID(), last->GetCellID(), exitLocal, end);
    CountCells(deposits, fCRInfo.avCellsX, fCRInfo.avCellsY);
    // Orders the ends by height, larger y first. The direction cosines stay those of the momentum,
    // so they need not point from vtx to end.
    if (end[1] > vtx[1]) std::swap(vtx, end);
    fCRInfo.vtxX = vtx[0];
    fCRInfo.vtxY = vtx[1];
    fCRInfo.vtxZ = vtx[2];
    fCRInfo.endX = end[0];
    fCRInfo.endY = end[1];
    fCRInfo.endZ = end[2];
    // Straight-line distance, unaffected by the swap: ends at (0, 3, 0) and (4, 0, 0) give 5.
    fCRInfo.length = util::pythag(vtx[0] - end[0], vtx[1] - end[1], vtx[2] - end[2]);
    fTree->Fill();

    if (E > 0.5 && E < 5) {
      if (std::abs(code) == 11) electronE = E;
      if (std::abs(code) == 22) photonE = E;
    }
  }
  // One qualifying electron or photon is enough for the message; the missing partner is printed as
  // -1.
  if (electronE > 0 || photonE > 0)
    mf::LogInfo("CosmicAna") << "Run/Event " << run << " " << event << " " << electronE << " " << photonE;
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::CosmicAna)
