// Test producer: a simulated event written out in the configuration, put the way the transport
// stage puts it: the generator records, the stored particles (in configuration order) with
// their trajectories and daughters, the particle-to-interaction association and one deposit list
// per interaction.
//
//   Truths: [true, false]               one interaction per entry; true: a neutrino interaction
//   Particles: [ { id: 1 pdg: 13 mother: 0 truth: 0            truth -1: no association partner
//                  points: [[x, y, z, t, px, py, pz, E], ...] } ...]   (cm, ns, GeV)
//   Deposits: [[track, plane, cell, GeV, ns], ...]   in list order; the deposit goes to the list of
//             its particle's interaction (list 0 for a track without particle); PDG code from the
//             particle (0 without one); points across the cell's centre (local z -10 to 10 cm)
//   EmptyListEvents: [n, ...]   events that get an empty collection of deposit lists
//   Neutrinos: [[pdg, ccnc, E, mode, interactionType], ...]   optional, per neutrino interaction in
//             order: its neutrino record (incoming neutrino along z from the origin, outgoing
//             lepton of the same flavour, charged for ccnc 0)
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TLorentzVector.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace cheattest {

class TruthEventMaker : public art::EDProducer {
public:
  explicit TruthEventMaker(const fhicl::ParameterSet& pset)
    : fTruths(pset.get<std::vector<bool>>("Truths")),
      fParticles(pset.get<std::vector<fhicl::ParameterSet>>("Particles")),
      fDeposits(pset.get<std::vector<std::vector<double>>>("Deposits")),
      fEmptyListEvents(pset.get<std::vector<unsigned int>>("EmptyListEvents", {})),
      fNeutrinos(pset.get<std::vector<std::vector<double>>>("Neutrinos", {}))
  {
    for (const auto& d : fDeposits)
      if (d.size() != 5)
        throw cet::exception("Configuration") << "TruthEventMaker: each of \"Deposits\" is [track, plane, cell, GeV, ns]\n";
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<art::Assns<sim::Particle, simb::MCTruth>>();
    produces<std::vector<sim::FLSHitList>>();
  }

  void produce(art::Event& evt) override
  {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    std::size_t nuIndex = 0;
    for (bool nu : fTruths) {
      simb::MCTruth t;
      t.SetOrigin(nu ? simb::kBeamNeutrino : simb::kCosmicRay);
      t.fNeutrinoSet = nu;
      if (nu && nuIndex < fNeutrinos.size()) {
        const std::vector<double>& n = fNeutrinos[nuIndex++];
        const int pdg = int(n.at(0)), ccnc = int(n.at(1));
        simb::MCParticle in(-1, pdg, "primary", -1, 0, 0), lep(-1, ccnc == 0 ? (pdg > 0 ? pdg - 1 : pdg + 1) : pdg, "primary");
        in.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, n.at(2), n.at(2)));
        lep.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, n.at(2) / 2, n.at(2) / 2));
        t.fMCNeutrino = simb::MCNeutrino(in, lep, ccnc, int(n.at(3)), int(n.at(4)), 0, 2112, 0, 1, 0.5, 0.5, 1);
      }
      truths->push_back(t);
    }

    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
    const art::PtrMaker<sim::Particle> partPtr(evt, *this);
    const art::PtrMaker<simb::MCTruth> truthPtr(evt, *this);
    std::map<int, const fhicl::ParameterSet*> byId;
    for (const fhicl::ParameterSet& p : fParticles) byId[p.get<int>("id")] = &p;
    std::map<int, int> truthOf, pdgOf;
    for (const fhicl::ParameterSet& ps : fParticles) {
      const int id = ps.get<int>("id"), mother = ps.get<int>("mother");
      sim::Particle p(id, ps.get<int>("pdg"), mother == 0 ? "primary" : "Decay", mother, 0.1);
      for (const auto& [other, ops] : byId)
        if (ops->get<int>("mother") == id) p.AddDaughter(other);
      for (const auto& v : ps.get<std::vector<std::vector<double>>>("points", {}))
        p.AddTrajectoryPoint(TLorentzVector(v.at(0), v.at(1), v.at(2), v.at(3)),
                             TLorentzVector(v.at(4), v.at(5), v.at(6), v.at(7)));
      const int truth = ps.get<int>("truth");
      assns->addSingle(partPtr(particles->size()), truth < 0 ? art::Ptr<simb::MCTruth>() : truthPtr(truth));
      truthOf[id] = truth < 0 ? 0 : truth;
      pdgOf[id] = p.PdgCode();
      particles->push_back(p);
    }

    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(std::max<std::size_t>(1, fTruths.size()));
    for (const auto& d : fDeposits) {
      const int track = static_cast<int>(d[0]);
      sim::FLSHit f;
      f.SetTrackId(track);
      f.SetPlane(static_cast<int>(d[1]));
      f.SetCell(static_cast<int>(d[2]));
      f.SetCellUniqueId(static_cast<geo::CellUniqueId>(d[1]) * 1000 + static_cast<geo::CellUniqueId>(d[2]));
      f.SetPDG(pdgOf.count(track) ? pdgOf[track] : 0);
      f.AddPos(0.5f, 0, -10, d[4], 1);
      f.AddPos(0.5f, 0, 10, d[4] + 0.5, 0.9f);
      f.AddEdep(static_cast<float>(d[3]));
      f.AddEdepBirks(static_cast<float>(d[3]));
      (*lists)[truthOf.count(track) ? truthOf[track] : 0].fHits.push_back(f);
    }

    if (std::find(fEmptyListEvents.begin(), fEmptyListEvents.end(), evt.event()) != fEmptyListEvents.end())
      lists->clear();
    evt.put(std::move(truths));
    evt.put(std::move(particles));
    evt.put(std::move(assns));
    evt.put(std::move(lists));
  }

private:
  std::vector<bool> fTruths;
  std::vector<fhicl::ParameterSet> fParticles;
  std::vector<std::vector<double>> fDeposits;
  std::vector<unsigned int> fEmptyListEvents;
  std::vector<std::vector<double>> fNeutrinos;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::TruthEventMaker)
