// slicer::SpillInteractions: a test-only stand-in for the generator and the particle transport
// of the slicing validation, to be replaced by them once they are on the road. Each event (one
// spill) gets "InteractionsPerSpill" neutrino interactions at random times inside the spill
// window, each a muon track (charged current) or none, a few short hadron tracks and a cluster
// of short shower segments, stepped plane by plane through the loaded detector into deposits.
// Puts, under its label, the generator records, the particles (track ids offset per
// interaction by the previous highest id plus 100), their associations to the records and one
// deposit list per interaction, as the transport does.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TLorentzVector.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class SpillInteractions : public art::EDProducer {
public:
  explicit SpillInteractions(const fhicl::ParameterSet& p)
    : fPerSpill(p.get<unsigned int>("InteractionsPerSpill")),
      fSpillStart(p.get<double>("SpillStartNS")),
      fSpillLength(p.get<double>("SpillLengthNS")),
      fSeed(p.get<unsigned int>("Seed"))
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<art::Assns<sim::Particle, simb::MCTruth>>();
    produces<std::vector<sim::FLSHitList>>();
  }

  void produce(art::Event& evt) override;

private:
  struct PlaneInfo {
    double z;
    geo::View_t view;
    double v0, pitch;  ///< measured coordinate of cell 0 and the cell pitch (cm)
    const geo::PlaneGeo* plane;
  };
  void Describe();
  /// Steps a straight track through the planes, appending its deposits.
  void Step(const TVector3& start, const TVector3& dir, double length, double t0, int track, int pdg, double gevPerCm,
            sim::FLSHitList& list) const;

  unsigned int fPerSpill;
  double fSpillStart, fSpillLength;  ///< ns
  unsigned int fSeed;
  std::vector<PlaneInfo> fPlanes;
  double fXHalf = 0, fYHalf = 0;
};

void SpillInteractions::Describe()
{
  art::ServiceHandle<geo::Geometry> geom;
  fPlanes.clear();
  for (unsigned int p = 0; p < geom->NPlanes(); ++p) {
    const geo::PlaneGeo* plane = geom->Plane(p);
    double a[3], b[3];
    plane->Cell(0)->GetCenter(a);
    plane->Cell(1)->GetCenter(b);
    const int k = plane->View() == geo::kX ? 0 : 1;
    fPlanes.push_back({a[2], plane->View(), a[k], b[k] - a[k], plane});
  }
  fXHalf = geom->DetHalfWidth();
  fYHalf = geom->DetHalfHeight();
}

void SpillInteractions::Step(const TVector3& start, const TVector3& dir, double length, double t0, int track, int pdg,
                             double gevPerCm, sim::FLSHitList& list) const
{
  if (std::fabs(dir.Z()) < 1e-3) return;
  for (const PlaneInfo& pl : fPlanes) {
    const double s = (pl.z - start.Z()) / dir.Z();
    if (s < 0 || s > length) continue;
    const TVector3 at = start + s * dir;
    const double v = pl.view == geo::kX ? at.X() : at.Y();
    const long c = std::lround((v - pl.v0) / pl.pitch);
    if (c < 0 || c >= static_cast<long>(pl.plane->Ncells())) continue;
    const geo::CellGeo* cell = pl.plane->Cell(static_cast<int>(c));
    double centre[3];
    cell->GetCenter(centre);
    const double along = pl.view == geo::kX ? at.Y() - centre[1] : at.X() - centre[0];
    if (std::fabs(along) > cell->HalfL()) continue;
    const double path = std::min(2 * cell->HalfD() / std::fabs(dir.Z()), 20.0);
    const double t = t0 + s / 30.0;
    sim::FLSHit h;
    h.SetPlane(static_cast<int>(&pl - fPlanes.data()));
    h.SetCell(static_cast<int>(c));
    h.SetCellUniqueId(cell->Id());
    h.SetTrackId(track);
    h.SetPDG(pdg);
    h.AddPos(static_cast<float>(-cell->HalfW()), 0, static_cast<float>(along), t, 1.f);
    h.AddPos(static_cast<float>(cell->HalfW()), 0, static_cast<float>(along), t + path / 30.0, 1.f);
    h.AddEdep(static_cast<float>(gevPerCm * path));
    h.AddEdepBirks(static_cast<float>(gevPerCm * path));
    list.fHits.push_back(h);
  }
}

void SpillInteractions::produce(art::Event& evt)
{
  if (fPlanes.empty()) Describe();
  std::mt19937 rng(fSeed + 7919 * evt.event() + 104729 * evt.run());
  std::uniform_real_distribution<double> u(0, 1);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * u(rng); };
  auto forward = [&](double spread) {
    const double theta = std::fabs(std::normal_distribution<double>(0, spread)(rng)), phi = uniform(0, 2 * M_PI);
    return TVector3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  };

  auto truths = std::make_unique<std::vector<simb::MCTruth>>();
  auto particles = std::make_unique<std::vector<sim::Particle>>();
  auto lists = std::make_unique<std::vector<sim::FLSHitList>>();
  std::vector<size_t> truthOfParticle;
  const double zLo = fPlanes[20].z, zHi = fPlanes[fPlanes.size() - 60].z;
  int nextId = 1;
  for (unsigned int k = 0; k < fPerSpill; ++k) {
    const TVector3 vtx(uniform(-fXHalf + 100, fXHalf - 100), uniform(-fYHalf + 100, fYHalf - 100), uniform(zLo, zHi));
    const double t0 = fSpillStart + uniform(0, fSpillLength);
    const bool cc = u(rng) < 0.7;
    const double nuE = uniform(1, 4);

    simb::MCTruth truth;
    simb::MCParticle nu(-1, 14, "primary", -1, 0, 0);
    nu.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(0, 0, nuE, nuE));
    simb::MCParticle lep(-1, cc ? 13 : 14, "primary", -1, cc ? 0.106 : 0, 1);
    lep.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(0, 0, nuE / 2, nuE / 2));
    truth.Add(nu);
    truth.Add(lep);
    truth.SetOrigin(simb::kBeamNeutrino);
    truth.SetNeutrino(cc ? 0 : 1, 0, 1001, 1000060120, 2112, 0, 1, 0.5, 0.5, 1);
    truths->push_back(truth);

    sim::FLSHitList list;
    auto addParticle = [&](int pdg, double length, const TVector3& dir, double gevPerCm) {
      const int id = nextId++;
      sim::Particle p(id, pdg, "primary", 0, 0.1);
      p.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(dir * 0.5, 0.6));
      particles->push_back(p);
      truthOfParticle.push_back(truths->size() - 1);
      Step(vtx, dir, length, t0, id, pdg, gevPerCm, list);
    };
    if (cc) addParticle(13, uniform(200, 800), forward(0.4), 0.0017);
    const int nHadrons = 1 + static_cast<int>(uniform(0, 4));
    for (int h = 0; h < nHadrons; ++h) addParticle(2212, uniform(10, 80), forward(1.0), 0.004);
    const int nShower = static_cast<int>(uniform(0, 15));
    const TVector3 showerDir = forward(0.6);
    for (int s = 0; s < nShower; ++s) {
      TVector3 d = showerDir + 0.3 * forward(3.0);
      addParticle(11, uniform(5, 40), d.Unit(), 0.002);
    }
    lists->push_back(std::move(list));
    nextId = (nextId - 1) + 100;  // the next interaction starts 100 above this one's highest id
  }

  const art::PtrMaker<simb::MCTruth> truthPtr(evt, *this);
  const art::PtrMaker<sim::Particle> partPtr(evt, *this);
  auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
  for (size_t p = 0; p < particles->size(); ++p) assns->addSingle(partPtr(p), truthPtr(truthOfParticle[p]));
  evt.put(std::move(truths));
  evt.put(std::move(particles));
  evt.put(std::move(assns));
  evt.put(std::move(lists));
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::SpillInteractions)
