// Simulated-event fixture, generator stage: straight-particle interactions put as generator
// records, in one of three modes (docs/sim-fixtures.md):
//   "neutrino": per interaction a status-0 neutrino ("NeutrinoPDG", a muon neutrino) and 2-4 status-1 particles from a vertex
//               in the vertex box, the first a muon (a made-up charged-current record);
//   "cosmic":   downward muons starting above the detector, one record per muon;
//   "single":   one configured particle per event.
// Each particle carries its start and end point (start + length x direction) with momenta from its
// mass and kinetic energy. The subrun gets a sumdata::CosmicExposure of "LiveTimePerEvent" per event.
// With "Flux" (neutrino mode) each record also gets a simb::MCFlux (neutrino type at production
// "FluxPDG") and the subrun a sumdata::POTSum of "POTPerEvent" per event; "NC" and "Inelasticity"
// set the record's current and y, "NeutrinoEnergy" (> 0) its neutrino energy.
// With "Records" (neutrino mode; a list of tables, record k of an event from table k modulo their
// number) each record's summary and final state are the table's: "InteractionType" (1001),
// "CCNC" (0), "Mode" (0), "Target" (1000060120), "NeutrinoPDG", "NeutrinoEnergy" (GeV; 0: the
// particles' total), "Lepton" (the outgoing lepton's code, status 1, first; default the current's
// lepton), "Protons", "Neutrons", "Pions" (counts of status-1 p, n, pi+ after it), "NDecay" (13)
// and "DecayPoint" ([x, y, z] cm, beam coordinates; [0, 0, 0]), the last two in a simb::MCFlux
// parallel to the truth list (put as with "Flux").
// Opt-in (off by default): "InteractionCounts" (neutrino mode; a list, the k-th event of the job
// gets entry k modulo its length instead of "InteractionsPerEvent"); "FluxAssociation" (with
// flux records) also puts an art::Assns<simb::MCTruth, simb::MCFlux> pairing record k with flux
// k, leaving out the records whose index in the event is listed in "UnfluxedRecords".
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "SimFixtures/func/StraightTrack.h"
#include "SummaryData/CosmicExposure.h"
#include "SummaryData/POTSum.h"
#include "TLorentzVector.h"
#include "TRandom3.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "Utilities/AssociationUtil.h"

namespace simfix {

class StraightGen : public art::EDProducer {
public:
  explicit StraightGen(const fhicl::ParameterSet& p)
    : fMode(p.get<std::string>("Mode", "neutrino")),
      fRand(p.get<unsigned int>("Seed", 1)),
      fInteractions(p.get<unsigned int>("InteractionsPerEvent", 1)),
      fVertexMargin(p.get<double>("VertexMargin", 50)),
      fVertexBox(p.get<std::vector<double>>("VertexBox", {})),
      fNParticles(p.get<std::vector<unsigned int>>("NParticles", {2, 4})),
      fLength(p.get<std::vector<double>>("Length", {30, 500})),
      fKE(p.get<std::vector<double>>("KineticEnergy", {0.2, 2.0})),
      fPDGs(p.get<std::vector<int>>("PDGs", {13, 211, 2212, -211})),
      fMinOpening(p.get<double>("MinOpeningDeg", 10) * M_PI / 180),
      fCosZMin(p.get<double>("CosZMin", 0.2)),
      fTime(p.get<double>("Time", 1000)),
      fTimeSpacing(p.get<double>("TimeSpacing", 2000)),
      fCosmics(p.get<unsigned int>("CosmicsPerEvent", 1)),
      fCosmicKE(p.get<double>("CosmicKE", 4)),
      fCosmicZRange(p.get<std::vector<double>>("CosmicZRange", {})),
      fStopInside(p.get<std::vector<double>>("StopInside", {})),
      fSinglePDG(p.get<int>("PDG", 13)),
      fSingleStart(p.get<std::vector<double>>("Start", {0, 0, 100})),
      fSingleDir(p.get<std::vector<double>>("Direction", {0, 0, 1})),
      fLiveTime(p.get<double>("LiveTimePerEvent", 5e-4)),
      fNeutrinoPDG(p.get<int>("NeutrinoPDG", 14)),
      fFlux(p.get<bool>("Flux", false)),
      fFluxPDG(p.get<int>("FluxPDG", fNeutrinoPDG)),
      fPOTPerEvent(p.get<double>("POTPerEvent", 1e20)),
      fNC(p.get<bool>("NC", false)),
      fY(p.get<double>("Inelasticity", 0.5)),
      fNuEnergy(p.get<double>("NeutrinoEnergy", 0)),
      fInteractionCounts(p.get<std::vector<unsigned int>>("InteractionCounts", {})),
      fFluxAssociation(p.get<bool>("FluxAssociation", false)),
      fUnfluxed(p.get<std::vector<unsigned int>>("UnfluxedRecords", {})),
      fPi0s(p.get<unsigned int>("Pi0s", 0)),
      fPi0KE(p.get<std::vector<double>>("Pi0KineticEnergy", {0.2, 1.0})),
      fPhotonGap(p.get<double>("PhotonGap", 10))
  {
    const auto bad = [](const std::string& key, const std::string& why) {
      return cet::exception("Configuration") << "StraightGen: \"" << key << "\" " << why << "\n";
    };
    for (const fhicl::ParameterSet& r : p.get<std::vector<fhicl::ParameterSet>>("Records", {})) {
      Record rec;
      rec.type = r.get<int>("InteractionType", simb::kCCQE);
      rec.ccnc = r.get<int>("CCNC", simb::kCC);
      rec.mode = r.get<int>("Mode", simb::kQE);
      rec.target = r.get<int>("Target", 1000060120);
      rec.nuPDG = r.get<int>("NeutrinoPDG", fNeutrinoPDG);
      rec.enu = r.get<double>("NeutrinoEnergy", 0);
      const int family = std::abs(rec.nuPDG);
      const int defaultLepton = rec.ccnc == simb::kCC ? (rec.nuPDG > 0 ? family - 1 : -(family - 1)) : rec.nuPDG;
      rec.lepton = r.get<int>("Lepton", defaultLepton);
      rec.protons = r.get<unsigned int>("Protons", 0);
      rec.neutrons = r.get<unsigned int>("Neutrons", 0);
      rec.pions = r.get<unsigned int>("Pions", 0);
      rec.ndecay = r.get<int>("NDecay", 13);
      rec.decay = r.get<std::vector<double>>("DecayPoint", {0, 0, 0});
      if (family != 12 && family != 14 && family != 16) throw bad("Records.NeutrinoPDG", "must be a neutrino code");
      if (rec.decay.size() != 3) throw bad("Records.DecayPoint", "is [x, y, z]");
      if (rec.ccnc != simb::kCC && rec.ccnc != simb::kNC) throw bad("Records.CCNC", "is 0 (CC) or 1 (NC)");
      fRecords.push_back(rec);
    }
    if (!fRecords.empty() && fMode != "neutrino") throw bad("Records", "needs \"Mode\" \"neutrino\"");
    if (!fRecords.empty()) fFlux = true;
    if (!fInteractionCounts.empty() && fMode != "neutrino") throw bad("InteractionCounts", "needs \"Mode\" \"neutrino\"");
    if (fFluxAssociation && !fFlux) throw bad("FluxAssociation", "needs \"Flux\" true or \"Records\"");
    if (fPi0KE.size() != 2 || fPi0KE[0] <= 0 || fPi0KE[0] > fPi0KE[1])
      throw bad("Pi0KineticEnergy", "is [min, max] GeV with 0 < min <= max");
    if (fPhotonGap < 0) throw bad("PhotonGap", "is a distance >= 0 cm");
    if (!fUnfluxed.empty() && !fFluxAssociation) throw bad("UnfluxedRecords", "needs \"FluxAssociation\" true");
    if (!fCosmicZRange.empty() && (fCosmicZRange.size() != 2 || fCosmicZRange[0] > fCosmicZRange[1]))
      throw bad("CosmicZRange", "must be [zlo, zhi] with zlo <= zhi");
    if (!fStopInside.empty() && (fStopInside.size() != 2 || !(fStopInside[0] > 0) || fStopInside[0] > fStopInside[1]))
      throw bad("StopInside", "must be [dmin, dmax] cm below the top face with 0 < dmin <= dmax");
    if (fMode != "neutrino" && fMode != "cosmic" && fMode != "single")
      throw bad("Mode", "must be \"neutrino\", \"cosmic\" or \"single\", not \"" + fMode + "\"");
    if (!fVertexBox.empty() && fVertexBox.size() != 6) throw bad("VertexBox", "is [xlo, xhi, ylo, yhi, zlo, zhi]");
    if (fNParticles.size() != 2 || fNParticles[0] < 1 || fNParticles[0] > fNParticles[1])
      throw bad("NParticles", "is [min, max] with 1 <= min <= max");
    if (fLength.size() != 2 || fLength[0] <= 0 || fLength[0] > fLength[1])
      throw bad("Length", "is [min, max] cm with 0 < min <= max");
    if (fKE.size() != 2 || fKE[0] <= 0 || fKE[0] > fKE[1]) throw bad("KineticEnergy", "is [min, max] GeV, 0 < min <= max");
    if (fPDGs.empty()) throw bad("PDGs", "must not be empty");
    if (std::abs(fNeutrinoPDG) != 12 && std::abs(fNeutrinoPDG) != 14 && std::abs(fNeutrinoPDG) != 16)
      throw bad("NeutrinoPDG", "must be a neutrino code (+-12, 14, 16)");
    if (fSingleStart.size() != 3) throw bad("Start", "is [x, y, z]");
    if (fSingleDir.size() != 3 || TVector3(fSingleDir[0], fSingleDir[1], fSingleDir[2]).Mag() == 0)
      throw bad("Direction", "is a non-zero [dx, dy, dz]");
    produces<std::vector<simb::MCTruth>>();
    produces<sumdata::CosmicExposure, art::InSubRun>();
    if (fFlux) {
      produces<std::vector<simb::MCFlux>>();
      produces<sumdata::POTSum, art::InSubRun>();
    }
    if (fFluxAssociation) produces<art::Assns<simb::MCTruth, simb::MCFlux>>();
  }

  void beginSubRun(art::SubRun&) override { fEvents = 0; }
  void endSubRun(art::SubRun& sr) override
  {
    auto exposure = std::make_unique<sumdata::CosmicExposure>();
    exposure->totlivetime = fLiveTime * fEvents;
    sr.put(std::move(exposure));
    if (fFlux) {
      auto pot = std::make_unique<sumdata::POTSum>();
      pot->totpot = pot->totgoodpot = fPOTPerEvent * fEvents;
      pot->totspills = pot->goodspills = fEvents;
      sr.put(std::move(pot));
    }
  }

  void produce(art::Event& evt) override
  {
    ++fEvents;
    const unsigned int interactions =
        fInteractionCounts.empty() ? fInteractions : fInteractionCounts[fJobEvents % fInteractionCounts.size()];
    ++fJobEvents;
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const Box det = DetectorBox(geom);
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    if (fMode == "neutrino")
      for (unsigned int k = 0; k < interactions; ++k)
        truths->push_back(fRecords.empty() ? Neutrino(det, fTime + k * fTimeSpacing)
                                           : Planned(fRecords[k % fRecords.size()], det, fTime + k * fTimeSpacing));
    else if (fMode == "cosmic")
      for (unsigned int k = 0; k < fCosmics; ++k) truths->push_back(Cosmic(det, fTime + k * fTimeSpacing));
    else {
      simb::MCTruth t;
      t.SetOrigin(simb::kSingleParticle);
      const TVector3 dir = TVector3(fSingleDir[0], fSingleDir[1], fSingleDir[2]).Unit();
      t.Add(Particle(0, fSinglePDG, TVector3(fSingleStart[0], fSingleStart[1], fSingleStart[2]), dir, fLength[0],
                     fKE[0], fTime));
      truths->push_back(t);
    }
    if (fFlux) {
      auto fluxes = std::make_unique<std::vector<simb::MCFlux>>(truths->size());
      for (std::size_t k = 0; k < fluxes->size(); ++k) {
        simb::MCFlux& f = (*fluxes)[k];
        f.fntype = fFluxPDG;
        if (fRecords.empty()) continue;
        const Record& rec = fRecords[k % fRecords.size()];
        f.fntype = rec.nuPDG;
        f.fndecay = rec.ndecay;
        f.fvx = rec.decay[0];
        f.fvy = rec.decay[1];
        f.fvz = rec.decay[2];
      }
      if (fFluxAssociation) {
        auto assns = std::make_unique<art::Assns<simb::MCTruth, simb::MCFlux>>();
        for (std::size_t k = 0; k < fluxes->size(); ++k)
          if (std::find(fUnfluxed.begin(), fUnfluxed.end(), k) == fUnfluxed.end())
            util::CreateAssn(*this, evt, *truths, *fluxes, *assns, k, k + 1, k);
        evt.put(std::move(assns));
      }
      evt.put(std::move(fluxes));
    }
    evt.put(std::move(truths));
  }

private:
  static simb::MCParticle Particle(int id, int pdg, const TVector3& start, const TVector3& dir, double length,
                                   double ke, double t0)
  {
    const double m = Mass(pdg), p = MomentumFromKE(m, ke), e = ke + m;
    simb::MCParticle part(id, pdg, "primary", -1, m, 1);
    const TVector3 mom = p * dir, end = start + length * dir;
    part.AddTrajectoryPoint(TLorentzVector(start, t0), TLorentzVector(mom, e));
    part.AddTrajectoryPoint(TLorentzVector(end, t0 + length / Speed(m, ke)), TLorentzVector(mom, e));
    return part;
  }

  // "Pi0s" neutral pions from the vertex, each a decayed (status 11) pion and its two photons
  // (status 1, mother = the pion's id) from an isotropic decay in its rest frame. A photon
  // starts "PhotonGap" cm from the vertex and flies until dE/dx x length is its energy (at most
  // 300 cm), so its deposits measure it.
  void AddPi0s(simb::MCTruth& t, const TVector3& vtx, double t0, int firstId, double& etot)
  {
    const double m = Mass(111);
    for (unsigned int k = 0; k < fPi0s; ++k) {
      const int id = firstId + 3 * static_cast<int>(k);
      const double ke = fRand.Uniform(fPi0KE[0], fPi0KE[1]), e = ke + m;
      const TVector3 dir = RandomDirection(), mom = MomentumFromKE(m, ke) * dir;
      simb::MCParticle pion(id, 111, "primary", -1, m, 11);
      pion.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(mom, e));
      pion.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(mom, e));
      t.Add(pion);
      etot += e;
      const double c = fRand.Uniform(-1, 1), sn = std::sqrt(1 - c * c), phi = fRand.Uniform(0, 2 * M_PI);
      const TVector3 rest = 0.5 * m * TVector3(sn * std::cos(phi), sn * std::sin(phi), c);
      const TVector3 beta = mom * (1 / e);
      for (int sign : {1, -1}) {
        TLorentzVector g(sign * rest, 0.5 * m);
        g.Boost(beta);
        const TVector3 gdir = g.Vect().Unit();
        const double length = std::min(300.0, g.E() / DEdx(22));
        const TVector3 start = vtx + fPhotonGap * gdir, end = start + length * gdir;
        simb::MCParticle photon(id + (sign > 0 ? 1 : 2), 22, "Decay", id, 0, 1);
        photon.AddTrajectoryPoint(TLorentzVector(start, t0 + fPhotonGap / Speed(0, 1)), g);
        photon.AddTrajectoryPoint(TLorentzVector(end, t0 + (fPhotonGap + length) / Speed(0, 1)), g);
        t.Add(photon);
      }
    }
  }

  TVector3 RandomDirection()
  {
    const double c = fRand.Uniform(fCosZMin, 1), s = std::sqrt(1 - c * c), phi = fRand.Uniform(0, 2 * M_PI);
    return TVector3(s * std::cos(phi), s * std::sin(phi), c);
  }

  simb::MCTruth Neutrino(const Box& det, double t0)
  {
    double box[6] = {-det.hw + fVertexMargin, det.hw - fVertexMargin, -det.hh + fVertexMargin,
                     det.hh - fVertexMargin, fVertexMargin,          det.len - fVertexMargin};
    if (!fVertexBox.empty()) std::copy(fVertexBox.begin(), fVertexBox.end(), box);
    const TVector3 vtx(fRand.Uniform(box[0], box[1]), fRand.Uniform(box[2], box[3]), fRand.Uniform(box[4], box[5]));
    const unsigned int n = fNParticles[0] + fRand.Integer(fNParticles[1] - fNParticles[0] + 1);
    std::vector<TVector3> dirs;
    for (unsigned int i = 0; i < n; ++i) {
      // Directions at least the minimum opening angle from every earlier one (a bounded search;
      // the last draw is kept when the cone is crowded).
      TVector3 d = RandomDirection();
      for (int tries = 0; tries < 1000; ++tries) {
        bool ok = true;
        for (const TVector3& o : dirs) ok = ok && d.Angle(o) >= fMinOpening;
        if (ok) break;
        d = RandomDirection();
      }
      dirs.push_back(d);
    }
    simb::MCTruth t;
    t.SetOrigin(simb::kBeamNeutrino);
    double etot = 0;
    std::vector<simb::MCParticle> parts;
    for (unsigned int i = 0; i < n; ++i) {
      const int pdg = i == 0 ? 13 : fPDGs[fRand.Integer(fPDGs.size())];
      const double ke = fRand.Uniform(fKE[0], fKE[1]);
      parts.push_back(Particle(static_cast<int>(i) + 1, pdg, vtx, dirs[i], fRand.Uniform(fLength[0], fLength[1]), ke, t0));
      etot += ke + Mass(pdg);
    }
    simb::MCParticle nu(0, fNeutrinoPDG, "primary", -1, 0, 0);
    if (fNuEnergy > 0) etot = fNuEnergy;
    nu.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(0, 0, etot, etot));
    t.Add(nu);
    for (const auto& p : parts) t.Add(p);
    AddPi0s(t, vtx, t0, static_cast<int>(n) + 1, etot);
    // Made-up kinematics: charged current, quasi-elastic, W = the nucleon mass, x = y = 0.5, Q2 = 0.5.
    t.SetNeutrino(fNC ? simb::kNC : simb::kCC, simb::kQE, fNC ? simb::kNCQE : simb::kCCQE, 1000060120, 2112, 0, 0.938,
                  0.5, fY, 0.5);
    return t;
  }

  struct Record {
    int type, ccnc, mode, target, nuPDG, lepton, ndecay;
    double enu;
    unsigned int protons, neutrons, pions;
    std::vector<double> decay;
  };

  /// A record of the configured table: its lepton, protons, neutrons and pions from a vertex in
  /// the vertex box, with the standard directions, lengths and energies.
  simb::MCTruth Planned(const Record& rec, const Box& det, double t0)
  {
    double box[6] = {-det.hw + fVertexMargin, det.hw - fVertexMargin, -det.hh + fVertexMargin,
                     det.hh - fVertexMargin, fVertexMargin,          det.len - fVertexMargin};
    if (!fVertexBox.empty()) std::copy(fVertexBox.begin(), fVertexBox.end(), box);
    const TVector3 vtx(fRand.Uniform(box[0], box[1]), fRand.Uniform(box[2], box[3]), fRand.Uniform(box[4], box[5]));
    std::vector<int> codes = {rec.lepton};
    codes.insert(codes.end(), rec.protons, 2212);
    codes.insert(codes.end(), rec.neutrons, 2112);
    codes.insert(codes.end(), rec.pions, 211);
    simb::MCTruth t;
    t.SetOrigin(simb::kBeamNeutrino);
    std::vector<simb::MCParticle> parts;
    double etot = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const double ke = fRand.Uniform(fKE[0], fKE[1]);
      parts.push_back(Particle(static_cast<int>(i) + 1, codes[i], vtx, RandomDirection(),
                               fRand.Uniform(fLength[0], fLength[1]), ke, t0));
      etot += ke + Mass(codes[i]);
    }
    if (rec.enu > 0) etot = rec.enu;
    simb::MCParticle nu(0, rec.nuPDG, "primary", -1, 0, 0);
    nu.AddTrajectoryPoint(TLorentzVector(vtx, t0), TLorentzVector(0, 0, etot, etot));
    t.Add(nu);
    for (const auto& p : parts) t.Add(p);
    t.SetNeutrino(rec.ccnc, rec.mode, rec.type, rec.target, 2112, 0, 0.938, 0.5, fY, 0.5);
    return t;
  }

  simb::MCTruth Cosmic(const Box& det, double t0)
  {
    // "CosmicZRange" [zlo, zhi] limits the start's z; by default the whole length.
    const double zlo = fCosmicZRange.empty() ? 0 : fCosmicZRange[0];
    const double zhi = fCosmicZRange.empty() ? det.len : fCosmicZRange[1];
    const TVector3 start(fRand.Uniform(-det.hw, det.hw), det.hh + 10, fRand.Uniform(zlo, zhi));
    const double cy = fRand.Uniform(0.5, 1), s = std::sqrt(1 - cy * cy), phi = fRand.Uniform(0, 2 * M_PI);
    const TVector3 dir(s * std::cos(phi), -cy, s * std::sin(phi));
    simb::MCTruth t;
    t.SetOrigin(simb::kCosmicRay);
    // "StopInside" [dmin, dmax]: the muon ends at a depth below the top face drawn uniformly in
    // that range (it still leaves through a side when its path does); otherwise it crosses.
    const double length = fStopInside.empty() ? (2 * det.hh + 20) / cy
                                              : (10 + fRand.Uniform(fStopInside[0], fStopInside[1])) / cy;
    t.Add(Particle(1, 13, start, dir, length, fCosmicKE, t0));
    return t;
  }

  std::string fMode;
  TRandom3 fRand;
  unsigned int fInteractions;
  double fVertexMargin;
  std::vector<double> fVertexBox;
  std::vector<unsigned int> fNParticles;
  std::vector<double> fLength, fKE;
  std::vector<int> fPDGs;
  double fMinOpening, fCosZMin, fTime, fTimeSpacing;
  unsigned int fCosmics;
  double fCosmicKE;
  std::vector<double> fCosmicZRange;
  std::vector<double> fStopInside;  ///< cm below the top face; empty: muons cross
  int fSinglePDG;
  std::vector<double> fSingleStart, fSingleDir;
  double fLiveTime;
  int fNeutrinoPDG;
  bool fFlux;
  int fFluxPDG;
  double fPOTPerEvent;
  bool fNC;
  double fY;
  double fNuEnergy;
  std::vector<unsigned int> fInteractionCounts;
  bool fFluxAssociation;
  std::vector<unsigned int> fUnfluxed;
  unsigned int fPi0s;
  std::vector<double> fPi0KE;
  double fPhotonGap;
  unsigned long fJobEvents = 0;
  std::vector<Record> fRecords;
  unsigned int fEvents = 0;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightGen)
