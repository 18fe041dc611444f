// Simulated-event fixture, transport stage: every status-1 generator particle that loses energy
// flies straight from its start to its end point. Puts the tracked particles (ids 1..n over the
// event; trajectory points at the start, where it enters and leaves the detector box, and at the
// end), one deposit list per interaction with one deposit per particle and crossed cell
// (edep = dE/dx x chord, entry and exit point in the cell's frame with their times), and the
// associations of both to their interaction.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "SimFixtures/func/StraightTrack.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TLorentzVector.h"
#include "TRandom3.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace simfix {

class StraightDeposits : public art::EDProducer {
public:
  explicit StraightDeposits(const fhicl::ParameterSet& p)
    : fGeneratorLabel(p.get<std::string>("GeneratorLabel", "generator")),
      fBlockShift(p.get<std::vector<double>>("BlockShift", {})),
      fEdepFluctuation(p.get<double>("EdepFluctuation", 0)),
      fRand(p.get<unsigned>("EdepSeed", 7))
  {
    if (!fBlockShift.empty() && (fBlockShift.size() != 3 || fBlockShift[0] < 0))
      throw cet::exception("Configuration") << "StraightDeposits: \"BlockShift\" is [block, dx, dy] (block >= 0, cm)\n";
    produces<std::vector<sim::Particle>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<art::Assns<simb::MCTruth, sim::Particle>>();
    produces<art::Assns<simb::MCTruth, sim::FLSHitList>>();
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const Box det = DetectorBox(geom);
    auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fGeneratorLabel);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(truths->size());
    auto partAssns = std::make_unique<art::Assns<simb::MCTruth, sim::Particle>>();
    auto listAssns = std::make_unique<art::Assns<simb::MCTruth, sim::FLSHitList>>();
    const art::PtrMaker<sim::Particle> partPtr(evt, *this);
    const art::PtrMaker<sim::FLSHitList> listPtr(evt, *this);

    for (std::size_t it = 0; it < truths->size(); ++it) {
      // Decayed generator parents (neutral pions) enter the list once, before their first
      // daughter, without deposits; their daughters carry them as mother.
      std::map<int, std::size_t> parentIndex;  // generator track id -> position in `particles`
      const art::Ptr<simb::MCTruth> truth(truths, it);
      listAssns->addSingle(truth, listPtr(it));
      const simb::MCTruth& mct = (*truths)[it];
      for (int ip = 0; ip < mct.NParticles(); ++ip) {
        const simb::MCParticle& gen = mct.GetParticle(ip);
        if (gen.StatusCode() != 1 || DEdx(gen.PdgCode()) <= 0 || gen.NumberTrajectoryPoints() < 2) continue;
        const TVector3 start = gen.Position(0).Vect(), end = gen.EndPosition().Vect();
        const double t0 = gen.T(0), length = (end - start).Mag();
        const double speed = length > 0 ? length / (gen.EndT() - t0) : 1;
        const TLorentzVector mom = gen.Momentum(0);
        const auto timeAt = [&](const TVector3& x) { return t0 + (x - start).Mag() / speed; };

        int mother = 0;
        if (const simb::MCParticle* parent = DecayedParent(mct, gen)) {
          auto [pos, added] = parentIndex.try_emplace(parent->TrackId(), particles->size());
          if (added) {
            sim::Particle p(static_cast<int>(particles->size()) + 1, parent->PdgCode(), "primary", 0, parent->Mass(), 1);
            p.AddTrajectoryPoint(parent->Position(0), parent->Momentum(0));
            p.AddTrajectoryPoint(parent->Position(0), parent->Momentum(0));
            partAssns->addSingle(truth, partPtr(particles->size()));
            particles->push_back(p);
          }
          sim::Particle& m = (*particles)[pos->second];
          mother = m.TrackId();
        }
        const int id = static_cast<int>(particles->size()) + 1;
        if (mother) (*particles)[std::size_t(mother - 1)].AddDaughter(id);
        sim::Particle part(id, gen.PdgCode(), mother ? "Decay" : "primary", mother, gen.Mass(), 1);
        part.AddTrajectoryPoint(gen.Position(0), mom);
        TVector3 a = start, b = end;
        if (ClipToBox(det, a, b)) {
          if ((a - start).Mag() > 1e-6) part.AddTrajectoryPoint(TLorentzVector(a, timeAt(a)), mom);
          if ((end - b).Mag() > 1e-6) part.AddTrajectoryPoint(TLorentzVector(b, timeAt(b)), mom);
        }
        part.AddTrajectoryPoint(gen.EndPosition(), mom);

        const double ke = mom.E() - gen.Mass();
        for (const Chord& c : Chords(geom, start, end)) {
          const geo::CellGeo* cell = geom.Plane(c.chan.Plane())->Cell(c.chan.Cell());
          double w0[3] = {c.entry.X(), c.entry.Y(), c.entry.Z()}, w1[3] = {c.exit.X(), c.exit.Y(), c.exit.Z()};
          double l0[3], l1[3];
          cell->WorldToLocal(w0, l0);
          cell->WorldToLocal(w1, l1);
          sim::FLSHit f;
          f.SetCellUniqueId(cell->Id());
          f.SetPlane(c.chan.Plane());
          f.SetCell(c.chan.Cell());
          f.SetPDG(gen.PdgCode());
          f.SetTrackId(id);
          f.AddPos(l0[0], l0[1], l0[2], timeAt(c.entry), ke);
          f.AddPos(l1[0], l1[1], l1[2], timeAt(c.exit), ke);
          // "EdepFluctuation": a relative Gaussian spread per deposit, truncated at 0.
          const double spread = fEdepFluctuation > 0 ? std::max(0.0, fRand.Gaus(1, fEdepFluctuation)) : 1;
          const float edep = static_cast<float>(DEdx(gen.PdgCode()) * c.Length() * spread);
          f.AddEdep(edep);
          f.AddEdepBirks(edep);
          (*lists)[it].fHits.push_back(f);
        }
        partAssns->addSingle(truth, partPtr(particles->size()));
        particles->push_back(part);
      }
    }
    evt.put(std::move(particles));
    evt.put(std::move(lists));
    evt.put(std::move(partAssns));
    evt.put(std::move(listAssns));
  }

private:
  /// The status-11 (decayed) parent of a generator particle, or null.
  static const simb::MCParticle* DecayedParent(const simb::MCTruth& mct, const simb::MCParticle& gen)
  {
    if (gen.Mother() < 0) return nullptr;
    for (int i = 0; i < mct.NParticles(); ++i) {
      const simb::MCParticle& p = mct.GetParticle(i);
      if (p.TrackId() == gen.Mother() && p.StatusCode() == 11) return &p;
    }
    return nullptr;
  }

  /// The cells the segment crosses; with "BlockShift", the cells of that block (32 planes) are
  /// those of the segment moved by (-dx, -dy), as if the block were displaced by (dx, dy).
  std::vector<Chord> Chords(const geo::GeometryBase& geom, const TVector3& start, const TVector3& end) const
  {
    std::vector<Chord> chords = CellsAlong(geom, start, end);
    if (fBlockShift.empty()) return chords;
    const unsigned block = unsigned(fBlockShift[0]);
    const TVector3 shift(fBlockShift[1], fBlockShift[2], 0);
    std::vector<Chord> out;
    for (const Chord& c : chords)
      if (c.chan.Plane() / 32 != block) out.push_back(c);
    // Chord points stay in the nominal frame of the cell: the local position in the displaced cell.
    for (const Chord& c : CellsAlong(geom, start - shift, end - shift))
      if (c.chan.Plane() / 32 == block) out.push_back(c);
    return out;
  }

  std::string fGeneratorLabel;
  std::vector<double> fBlockShift;  ///< [block, dx, dy]; empty: no block displaced
  double fEdepFluctuation;          ///< relative Gaussian sigma per deposit; 0: none
  TRandom3 fRand;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightDeposits)
