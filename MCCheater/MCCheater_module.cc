// cheat::MCCheater: ideal hits and tracks straight from the simulation truth. One cheat::SimHit
// per cell with deposits above threshold, one cheat::SimTrack per particle that deposited in at
// least three cells and has a trajectory point inside the detector; validation histograms through
// the file service and per-event totals on standard output.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "MCCheater/SimHit.h"
#include "MCCheater/SimTrack.h"
#include "Simulation/FLSHitList.h"
#include "TH1F.h"
#include "TVector3.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cheat {

class MCCheater : public art::EDProducer {
public:
  explicit MCCheater(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void produce(art::Event& evt) override;

private:
  std::string fMCTruthListLabel;  ///< read, not used
  std::string fFLSHitListLabel;

  TH1F* fMuE = nullptr;
  TH1F* fElE = nullptr;
  TH1F* felL = nullptr;
  TH1F* fmuL = nullptr;
  TH1F* ftotalE = nullptr;
  TH1F* ftotEXV = nullptr;
  TH1F* ftotEYV = nullptr;
  TH1F* fdcosX = nullptr;
  TH1F* fdcosY = nullptr;
  TH1F* fdcosZ = nullptr;
  TH1F* fthreshE = nullptr;
  TH1F* fsimhitE = nullptr;
  TH1F* ftlen = nullptr;
  TH1F* fFLSE = nullptr;
  TH1F* fnumsh = nullptr;
  TH1F* fnplanes = nullptr;
  TH1F* fNumFLS = nullptr;
  TH1F* fnpart = nullptr;
  TH1F* fparte = nullptr;
  TH1F* fntrajpts = nullptr;
  TH1F* fcorx = nullptr;
  TH1F* fcory = nullptr;
  TH1F* fclhit = nullptr;
  TH1F* fzstart = nullptr;
};

namespace {
constexpr double kHitThreshold = 5e-8;      // GeV: a cell below this makes no cheated hit
constexpr double kTrackCellThreshold = 1e-12;  // GeV: a deposit below this does not count a track's cell
constexpr double kPEPerGeV = 5000;
constexpr double kLatestTime = 9999999999;  // ns: later entry times are not real times
}  // namespace

MCCheater::MCCheater(const fhicl::ParameterSet& pset)
  : fMCTruthListLabel(pset.get<std::string>("MCTruthListLabel")),
    fFLSHitListLabel(pset.get<std::string>("FLSHitListLabel"))
{
  produces<std::vector<cheat::SimHit>>();
  produces<std::vector<cheat::SimTrack>>();
  mf::LogInfo("MCCheater") << " MCCheater::MCCheater()\n";
  mf::LogInfo("MCCheater") << "          ****************************************\n"
                           << "          *     MCCheater Version Number 4       *\n"
                           << "          ****************************************\n";
}

void MCCheater::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  const auto book = [&](const char* name, const char* title, int bins, double lo, double hi) {
    return tfs->make<TH1F>(name, title, bins, lo, hi);
  };
  fMuE = book("fMuE", ";True Muon Energy (GeV)", 50, 0, 10);
  fElE = book("fElE", ";True Electron Energy (GeV)", 50, 0, 10);
  felL = book("felL", ";length(cm)", 60, 0, 1200);
  fmuL = book("fmuL", ";length(cm)", 60, 0, 1200);
  ftotalE = book("ftotalE", ";E of SimHit (MeV)", 100, 0, 50);
  ftotEXV = book("ftotEXV", ";E of Xview SimHit (MeV)", 100, 0, 50);
  ftotEYV = book("ftotEYV", ";E of Yview SimHit (MeV)", 100, 0, 50);
  fdcosX = book("fdcosX", ";Dir cos X", 100, -1, 1);
  fdcosY = book("fdcosY", ";Dir cos Y", 100, -1, 1);
  fdcosZ = book("fdcosZ", ";Dir cos Z", 100, -1, 1);
  fthreshE = book("fthreshE", ";E of threshold SimHit (MeV)", 100, 0, 50);
  fsimhitE = book("fsimhitE", ";Total SimHit Energy per Event (GeV)", 200, 0, 20);
  ftlen = book("ftlen", ";Track Length (cm)", 250, 0, 500);
  fFLSE = book("fFLSE", ";Total FLSHit Energy per Event (GeV)", 200, 0, 20);
  fnumsh = book("fnumsh", ";Number of SimHits per Event", 50, -0.5, 999.5);
  fnplanes = book("fnplanes", ";Number of Planes in Track", 100, 0, 200);
  fNumFLS = book("fNumFLS", ";Number of FLSHits in Event", 100, -0.5, 1999.5);
  fnpart = book("fnpart", ";Number of Particles in Event", 50, -0.5, 49.5);
  fparte = book("fparte", ";Total Energy of Particles in Event (GeV)", 200, 0, 20);
  fntrajpts = book("fntrajpts", ";Number of Trajectory Points per Particle", 50, 0, 50);
  fcorx = book("fcorx", ";X Coord of xview plane", 120, -810, 810);
  fcory = book("fcory", ";Y Coord of yview plane", 120, -810, 810);
  fclhit = book("fclhit", ";Penetration Depth with SimHits", 125, 0, 250);
  fzstart = book("fzstart", ";Plane of particle start", 100, -1, 199);
}

void MCCheater::produce(art::Event& evt)
{
  mf::LogInfo("MCCheater") << "MCCheater::produce() "
                           << " New Reco Event\n";

  art::ServiceHandle<cheat::BackTracker> bt;
  art::ServiceHandle<geo::Geometry> geom;

  // Particle pass.
  std::map<int, const sim::Particle*> trpartmap;
  std::map<int, int> trpidmap;
  int nParticles = 0, nKept = 0;
  double particleEnergy = 0;
  for (const auto& [id, p] : bt->ParticleNavigator()) {
    ++nParticles;
    const double e0 = p->NumberTrajectoryPoints() > 0 ? p->E(0) : 0;
    particleEnergy += e0;
    fntrajpts->Fill(p->NumberTrajectoryPoints());
    const int apdg = std::abs(p->PdgCode());
    if (apdg == 13) fMuE->Fill(e0);
    if (apdg == 11) fElE->Fill(e0);
    if (apdg == 12 || apdg == 14) continue;
    ++nKept;
    trpartmap[id] = p;
    trpidmap[id] = p->PdgCode();
  }
  mf::LogInfo("MCCheater") << "Final particle count after cuts in particle list = " << nKept << "\n";
  fparte->Fill(particleEnergy);
  fnpart->Fill(nParticles);

  const auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fFLSHitListLabel);
  if (lists->empty()) {
    mf::LogError("MCCheater") << "No FLSHit Lists - bummer\n";
    return;
  }

  // Deposit pass.
  std::map<std::pair<int, int>, std::vector<const sim::FLSHit*>> pcpflsmap;
  std::map<int, std::vector<std::pair<int, int>>> tidpcpmap;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  int nDeposits = 0;
  double depositEnergy = 0;
  for (const sim::FLSHitList& list : *lists) {
    nDeposits += static_cast<int>(list.fHits.size());
    for (const sim::FLSHit& fls : list.fHits) {
      const int tid = fls.GetTrackID();
      if (tid < 0) continue;
      if (nav.find(tid) == nav.end())
        mf::LogInfo("MCCheater") << "                    THIS TrackID NOT IN PARTICLE LIST = " << tid << " "
                                 << fls.GetPDG() << "\n";
      const std::pair<int, int> pc(fls.GetPlaneID(), fls.GetCellID());
      pcpflsmap[pc].push_back(&fls);
      const double e = fls.GetEdep();
      depositEnergy += e;
      if (e > kTrackCellThreshold) tidpcpmap[tid].push_back(pc);
    }
  }
  fFLSE->Fill(depositEnergy);
  fNumFLS->Fill(nDeposits);

  std::map<int, std::set<std::pair<int, int>>> tidupcpmap;
  for (const auto& [tid, cells] : tidpcpmap) tidupcpmap[tid] = std::set<std::pair<int, int>>(cells.begin(), cells.end());

  // Hit pass.
  auto simHits = std::make_unique<std::vector<cheat::SimHit>>();
  double keptEnergy = 0;
  int nKeptHits = 0;
  for (const auto& [pc, deposits] : pcpflsmap) {
    const geo::PlaneGeo* plane = geom->Plane(pc.first);
    const geo::CellGeo* cell = plane->Cell(pc.second);
    if (!cell)
      throw cet::exception("MCCheater") << "a deposit of track " << deposits.front()->GetTrackID() << " names plane "
                                        << pc.first << " cell " << pc.second << ", which the geometry lacks\n";
    cheat::SimHit hit;
    hit.SetPlane(static_cast<unsigned short>(pc.first));
    hit.SetCell(static_cast<unsigned short>(pc.second));
    hit.SetView(plane->View());
    hit.SetChannel(1);

    double centre[3];
    cell->GetCenter(centre);
    hit.SetCoorZ(centre[2]);
    const sim::FLSHit& d1 = *deposits.front();
    const double local[3] = {(d1.GetEntryX() + d1.GetExitX()) * 0.5, (d1.GetEntryY() + d1.GetExitY()) * 0.5,
                             (d1.GetEntryZ() + d1.GetExitZ()) * 0.5};
    double world[3];
    cell->LocalToWorld(local, world);
    if (plane->View() == geo::kX) {
      hit.SetCoorX(centre[0]);
      hit.SetCoorY(world[1]);
      fcorx->Fill(centre[0]);
    }
    else {
      hit.SetCoorY(centre[1]);
      hit.SetCoorX(world[0]);
      fcory->Fill(centre[1]);
    }

    double totE = 0;
    for (const sim::FLSHit* d : deposits) totE += d->GetEdep();
    hit.SetTotE(totE);
    ftotalE->Fill(totE * 1000);
    hit.SetPE(static_cast<float>(kPEPerGeV * totE));

    // Per-track lists; a track the PDG map lacks gets code 0.
    const auto pdgOf = [&](int tid) {
      const auto it = trpidmap.find(tid);
      return it == trpidmap.end() ? 0 : it->second;
    };
    std::vector<int> ids;
    for (const sim::FLSHit* d : deposits)
      if (std::find(ids.begin(), ids.end(), d->GetTrackID()) == ids.end()) ids.push_back(d->GetTrackID());
    const std::size_t n = deposits.size(), k = ids.size();
    std::vector<int> pids;
    std::vector<double> energies, times;
    if (n == 1 || k == 1) {
      pids = {pdgOf(ids[0])};
      energies = {n == 1 ? static_cast<double>(d1.GetEdep()) : totE};
      times = {d1.GetEntryT()};
    }
    else if (k == n) {
      for (const sim::FLSHit* d : deposits) {
        pids.push_back(pdgOf(d->GetTrackID()));
        energies.push_back(d->GetEdep());
        times.push_back(d->GetEntryT());
      }
    }
    else {
      for (int tid : ids) {
        double e = 0, earliest = 0;
        bool found = false;
        for (const sim::FLSHit* d : deposits) {
          if (d->GetTrackID() != tid) continue;
          e += d->GetEdep();
          const double t = d->GetEntryT();
          if (t > 0 && t < kLatestTime && (!found || t < earliest)) {
            earliest = t;
            found = true;
          }
        }
        pids.push_back(pdgOf(tid));
        energies.push_back(e);
        times.push_back(found ? earliest : 0);
      }
    }
    hit.SetNP(static_cast<unsigned short>(k));
    hit.SetTrID(ids);
    hit.SetPID(pids);
    hit.SetEnD(energies);
    hit.SetTim(times);

    if (totE > kHitThreshold) {
      simHits->push_back(hit);
      keptEnergy += totE;
      ++nKeptHits;
    }
  }
  fsimhitE->Fill(keptEnergy);
  fnumsh->Fill(nKeptHits);
  std::cout << "                    Total E (GeV) in SimHits = " << keptEnergy << "\n";
  std::cout << "Size of SimHit List = " << simHits->size() << "\n";
  for (const cheat::SimHit& h : *simHits) {
    fthreshE->Fill(h.TotE() * 1000);
    (h.View() == geo::kX ? ftotEXV : ftotEYV)->Fill(h.TotE() * 1000);
  }

  // Track pass.
  auto simTracks = std::make_unique<std::vector<cheat::SimTrack>>();
  const double halfWidth = geom->DetHalfWidth(), halfHeight = geom->DetHalfHeight(), length = geom->DetLength();
  const auto inside = [&](const TLorentzVector& v) {
    return std::abs(v.X()) < halfWidth && std::abs(v.Y()) < halfHeight && v.Z() > 0 && v.Z() < length;
  };
  for (const auto& [tid, cells] : tidupcpmap) {
    if (cells.size() <= 2) continue;
    const auto part = trpartmap.find(tid);
    if (part == trpartmap.end()) continue;
    const sim::Particle& p = *part->second;
    const int npts = static_cast<int>(p.NumberTrajectoryPoints());
    int start = 0;
    while (start < npts && !inside(p.Position(start))) ++start;
    if (start == npts) continue;
    int end = npts - 1;
    while (end > start && !inside(p.Position(end))) --end;

    cheat::SimTrack track;
    track.SetPID(p.PdgCode());
    track.SetTrackID(tid);
    track.SetStart(TVector3(p.Vx(start), p.Vy(start), p.Vz(start)));
    for (int i = start + 1; i <= end; ++i) track.AppendTrajectoryPoint(TVector3(p.Vx(i), p.Vy(i), p.Vz(i)));
    if (end > start) {
      // From the first appended point to the end point; with only the end point appended, from the
      // start to it (zero only when the two coincide).
      const int from = end > start + 1 ? start + 1 : start;
      track.SetDir(TVector3(p.Vx(end) - p.Vx(from), p.Vy(end) - p.Vy(from), p.Vz(end) - p.Vz(from)));
    }
    simTracks->push_back(track);
  }

  evt.put(std::move(simTracks));
  std::cout << "          Wrote SimHits to event of size = " << simHits->size() << "\n";
  evt.put(std::move(simHits));
}

}  // namespace cheat

DEFINE_ART_MODULE(cheat::MCCheater)
