// A simulated event planted for the truth-reading modules' one-event jobs: digits ("daq"), the
// hits made from them ("calhit"), particles with their deposits and one generator record
// ("geantgen", "generator"), photon signals in time with the hits ("photrans"), and a producer
// that rebuilds the back-tracking service from them ("truthrebuild"). Slices ("slicer") and
// tracks ("viewmerger") list digit indices. Include in one test file per program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "TLorentzVector.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace truthplant {

// A test fills the global gEvent, and several instances of one producer class then turn it into
// event products, each instance making the kind that its "What" setting names. The instances pass
// data on through the event: each later one reads what an earlier one put there, under a fixed
// module label, so they must run in the order of kPlantPath. The position of a digit in
// gEvent.digits is the key that joins everything, because raw digit i, hit i and the photon
// signals of digit i belong together, and slices and tracks name their hits by that position.
struct Light {
  int track, npe;
  float edep;
};
struct PlantedDigit {
  unsigned plane, cell;
  int32_t tdc;
  int16_t adc;
  std::vector<Light> light;  ///< none: a noise digit
};
struct PlantedParticle {
  int id, pdg, mother;
  std::string process;
  double e = 1;
};
// The entries of digits are positions in Event::digits, and slice is a position in Event::slices.
// Both are used as indices without a range check.
struct PlantedTrack {
  std::vector<std::size_t> digits;
  int slice;
  bool threeD = true;  ///< otherwise a one-view track, in the view of its first hit (all alike)
};
// The defaults describe a charged-current muon neutrino event (code 14, ccnc 0). Fill digits first
// in mind, since slices and tracks count positions in that list.
struct Event {
  std::vector<PlantedDigit> digits;
  std::vector<PlantedParticle> particles;
  std::vector<std::vector<std::size_t>> slices;
  std::vector<PlantedTrack> tracks;
  int nuPdg = 14, ccnc = 0, mode = 0;
};
// Read when produce runs, not when the job is configured, so it must be filled before the event is
// processed. Being inline, it is one object for the whole program.
inline Event gEvent;

class PlantTruth : public art::EDProducer {
public:
  // Products must be declared here, before any event, and the types have to match what the same
  // What puts in produce. With "truthrebuild" nothing is declared, since that instance only
  // refreshes a service.
  explicit PlantTruth(const fhicl::ParameterSet& p) : fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "daq") produces<std::vector<rawdata::RawDigit>>();
    if (fWhat == "calhit") produces<std::vector<rb::CellHit>>();
    if (fWhat == "generator") produces<std::vector<simb::MCTruth>>();
    if (fWhat == "geantgen") {
      produces<std::vector<sim::Particle>>();
      produces<std::vector<sim::FLSHitList>>();
      produces<art::Assns<sim::Particle, simb::MCTruth>>();
    }
    if (fWhat == "photrans") produces<std::vector<sim::PhotonSignal>>();
    if (fWhat == "slicer") produces<std::vector<rb::Cluster>>();
    if (fWhat == "tracks") {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
  }

  void produce(art::Event& evt) override
  {
    if (fWhat == "daq") {
      auto out = std::make_unique<std::vector<rawdata::RawDigit>>();
      for (const PlantedDigit& d : gEvent.digits) {
        // The channel holds the plane in the upper bits and the cell in the lower 16, so plane 2,
        // cell 5 gives 2 * 65536 + 5 = 131077. A cell must stay below 65536 or it would run into
        // the plane bits.
        out->emplace_back((d.plane << 16) | d.cell, 0, std::vector<int16_t>{d.adc}, d.tdc);
        out->back().SetMC();
      }
      evt.put(std::move(out));
    }
    else if (fWhat == "calhit") {
      const art::ServiceHandle<calib::Calibrator> cal;
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      // One hit per raw digit, in the same order. The "photrans" branch and the ptrs helper index
      // the hits by digit position and would pick the wrong ones if a digit were skipped or moved.
      for (const rawdata::RawDigit& d : *evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq"))
        hits->push_back(cal->MakeCellHit(&d));
      evt.put(std::move(hits));
    }
    else if (fWhat == "generator") {
      simb::MCTruth t;
      t.Add(simb::MCParticle(-1, gEvent.nuPdg, "primary", -1, 0, 0));
      // In a charged-current event the outgoing lepton is the charged partner of the neutrino: 14
      // gives 13 and -14 gives -13, the code moving one step towards zero. In a neutral-current
      // event the neutrino itself goes out, with its code unchanged.
      const int lepton = gEvent.ccnc == 0 ? (gEvent.nuPdg > 0 ? gEvent.nuPdg - 1 : gEvent.nuPdg + 1) : gEvent.nuPdg;
      t.Add(simb::MCParticle(-2, lepton, "primary", -1, 0.1, 1));
      t.SetNeutrino(gEvent.ccnc, gEvent.mode, 0, 0, 0, 0, 0, 0, 0, 0);
      // The record holds a single interaction, and "geantgen" relies on this when it links its
      // particles to element 0.
      evt.put(std::make_unique<std::vector<simb::MCTruth>>(1, t));
    }
    else if (fWhat == "geantgen") {
      auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>("generator");
      auto parts = std::make_unique<std::vector<sim::Particle>>();
      auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();
      for (const PlantedParticle& p : gEvent.particles) {
        parts->emplace_back(p.id, p.pdg, p.process, p.mother, 0.1, 1);
        parts->back().AddTrajectoryPoint(TLorentzVector(0, 0, 100, 0), TLorentzVector(0, 0, 0.5, p.e));
        // Called inside the loop, straight after the particle is appended, so that each particle
        // gets its own link to the one interaction.
        util::CreateAssn(*this, evt, *parts, art::Ptr<simb::MCTruth>(truths, 0), *assns);
      }
      // All deposits of the event go into one list, which is put even when no digit has light.
      auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
      for (const PlantedDigit& d : gEvent.digits)
        for (const Light& l : d.light) {
          sim::FLSHit h;
          h.SetTrackId(l.track);
          h.SetPlane(static_cast<int>(d.plane));
          h.SetCell(static_cast<int>(d.cell));
          h.AddPos(0, 0, 0, 0, 1);
          h.AddPos(0, 0, 1, 1, 0.9f);
          h.AddEdep(l.edep);
          lists->front().fHits.push_back(h);
        }
      evt.put(std::move(parts));
      evt.put(std::move(lists));
      evt.put(std::move(assns));
    }
    else if (fWhat == "photrans") {
      const auto& hits = *evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
      auto out = std::make_unique<std::vector<sim::PhotonSignal>>();
      for (std::size_t i = 0; i < gEvent.digits.size(); ++i)
        for (const Light& l : gEvent.digits[i].light) {
          // The time comes from the calibrated hit at the same position, not from the planted tdc,
          // so signal and hit agree in time whatever the calibration does.
          sim::PhotonSignal s(hits[i].TNS(), l.npe);
          s.SetTrackId(l.track);
          s.SetPlaneCell(static_cast<int>(gEvent.digits[i].plane), static_cast<int>(gEvent.digits[i].cell));
          out->push_back(s);
        }
      evt.put(std::move(out));
    }
    else if (fWhat == "truthrebuild")
      art::ServiceHandle<cheat::BackTracker>()->Rebuild(evt);
    else {
      auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
      // Turns digit positions into pointers to the "calhit" hits, keeping the order given. That
      // order matters for a one-view track, whose first hit decides the view.
      auto ptrs = [&](const std::vector<std::size_t>& idx) {
        art::PtrVector<rb::CellHit> v;
        for (const std::size_t i : idx) v.push_back(art::Ptr<rb::CellHit>(hits, i));
        return v;
      };
      if (fWhat == "slicer") {
        auto out = std::make_unique<std::vector<rb::Cluster>>();
        for (const auto& s : gEvent.slices) out->emplace_back(ptrs(s));
        evt.put(std::move(out));
        // Leaves before the "slicer" product is requested below, since this instance is the one
        // that makes it.
        return;
      }
      auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
      auto out = std::make_unique<std::vector<rb::Track>>();
      auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
      for (const PlantedTrack& t : gEvent.tracks) {
        if (t.threeD) {
          // Every 3D track has the same path, from (0, 0, 100) to (0, 50, 600), about 502.5 long,
          // whatever its hits are. A one-view track runs from 100 to 600, a length of 500.
          rb::Track trk(ptrs(t.digits), TVector3(0, 0, 100), TVector3(0, 0, 1));
          trk.AppendTrajectoryPoint(TVector3(0, 50, 600));
          out->push_back(trk);
        }
        else {
          // The digit list of a one-view track must not be empty, because front() needs a hit to
          // take the view from.
          const art::PtrVector<rb::CellHit> h = ptrs(t.digits);  // one view: that of its first hit
          rb::Track trk(h, h.front()->View(), 0, 100, 0, 1);
          trk.AppendTrajectoryPoint(0, 600);
          out->push_back(trk);
        }
        util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(t.slice)), *assns);
      }
      evt.put(std::move(out));
      evt.put(std::move(assns));
    }
  }

private:
  std::string fWhat;
};

/// The planting producers; `path` starts with them in this order.
inline const char* kPlantProducers = R"(
    daq: { module_type: PlantTruth What: "daq" }
    calhit: { module_type: PlantTruth What: "calhit" }
    generator: { module_type: PlantTruth What: "generator" }
    geantgen: { module_type: PlantTruth What: "geantgen" }
    photrans: { module_type: PlantTruth What: "photrans" }
    truthrebuild: { module_type: PlantTruth What: "truthrebuild" }
    slicer: { module_type: PlantTruth What: "slicer" }
    viewmerger: { module_type: PlantTruth What: "tracks" }
)";
// Truth products come before "truthrebuild", and slices before the tracks that link to them.
// Modules under test belong after the last label.
inline const char* kPlantPath = "daq, calhit, generator, geantgen, photrans, truthrebuild, slicer, viewmerger";

}  // namespace truthplant
