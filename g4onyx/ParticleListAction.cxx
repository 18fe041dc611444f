#include "g4onyx/ParticleListAction.h"

#include "G4DynamicParticle.hh"
#include "G4PrimaryParticle.hh"
#include "G4Step.hh"
#include "G4StepPoint.hh"
#include "G4Track.hh"
#include "G4VProcess.hh"
#include "Geometry/Geometry.h"
#include "TLorentzVector.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nutools/G4Base/PrimaryParticleInformation.h"
#include "nutools/G4Base/UserActionFactory.h"

USERACTIONREG3(g4ox, ParticleListAction, g4oxParticleListAction)

namespace g4ox {

sim::Particle* ParticleListAction::fParticle = nullptr;
int ParticleListAction::fCurrentTrackID = -999;
int ParticleListAction::fTrackIDOffset = 0;

namespace {
bool Has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }
const char* TF(bool b) { return b ? "true" : "false"; }
}  // namespace

ParticleListAction::ParticleListAction(double energyCut, bool manyParticles)
    : fEnergyCut(energyCut * 1000), fManyParticles(manyParticles), fParticleNav(std::make_unique<sim::ParticleNavigator>()) {}

ParticleListAction::~ParticleListAction() = default;

void ParticleListAction::Config(fhicl::ParameterSet const& pset) {
  fEnergyCut = pset.get<double>("G4EnergyThreshold") * 1000;
  fManyParticles = pset.get<bool>("ManyParticles");
  fRecordFirstBrem = pset.get<bool>("RecordFirstBrem");
  fRecordFirstPair = pset.get<bool>("RecordFirstPair");
  fStoreTrajOutsideBigBox = pset.get<bool>("StoreTrajectoriesOutsideBigBox");
}

void ParticleListAction::PrintConfig(std::string const&) {
  mf::LogInfo("ParticleListAction") << "ParticleListAction::PrintConfig \n"
                                    << "    EnergyCut          " << fEnergyCut << "\n"
                                    << "    ManyParticles      " << TF(fManyParticles) << "\n"
                                    << "    RecordFirstBrem          " << TF(fRecordFirstBrem) << "\n"
                                    << "    RecordFirstPair      " << TF(fRecordFirstPair) << "\n"
                                    << "    StoreTrajOutsideBigBox      " << TF(fStoreTrajOutsideBigBox) << "\n";
}

void ParticleListAction::BeginOfEventAction(const G4Event*) {
  fParticle = nullptr;
  fParentIDMap.clear();
  fParticleNav->clear();
  fCurrentTrackID = -999;
  fisFirstBremRecorded = !fRecordFirstBrem;
  fisFirstPairRecorded = !fRecordFirstPair;
  if (!fGeo) fGeo = &*art::ServiceHandle<geo::Geometry>();
}

int ParticleListAction::GetParentage(int trackid) const {
  int result = -999;
  int key = trackid;
  // Every map entry points at a smaller id (Geant4 numbers parents first), so the walk ends.
  for (auto it = fParentIDMap.find(key); it != fParentIDMap.end(); it = fParentIDMap.find(key)) {
    LOG_DEBUG("ParticleListAction") << "parentage for " << key << " " << it->second;
    result = it->second;
    if (result == key) break;
    key = result;
  }
  LOG_DEBUG("ParticleListAction") << "final parent ID " << result;
  return result;
}

void ParticleListAction::PreTrackingAction(const G4Track* track) {
  const int trackID = track->GetTrackID() + fTrackIDOffset;
  fCurrentTrackID = trackID;
  int parentID = track->GetParentID() + fTrackIDOffset;
  const int pdg = track->GetDefinition()->GetPDGEncoding();
  LOG_DEBUG("ParticleListAction") << "preparing to track " << trackID << " pdg " << pdg << " with parent " << parentID;

  std::string process;
  const G4PrimaryParticle* primary = track->GetDynamicParticle()->GetPrimaryParticle();
  if (primary) {
    if (dynamic_cast<const g4b::PrimaryParticleInformation*>(primary->GetUserInformation())) {
      process = "Primary";
      parentID = 0;
    }
  } else {
    if (const G4VProcess* creator = track->GetCreatorProcess()) process = creator->GetProcessName();
    if (!fManyParticles) {
      const bool drop = Has(process, "conv") || Has(process, "LowEnConversion") ||
                        (Has(process, "Pair") && fisFirstPairRecorded) || Has(process, "compt") ||
                        Has(process, "Compt") || Has(process, "phot") || Has(process, "Photo") ||
                        Has(process, "Ion") || Has(process, "annihil") || (Has(process, "Brem") && fisFirstBremRecorded);
      if (drop) {
        fParentIDMap[trackID] = parentID;
        const int anc = GetParentage(trackID);
        fCurrentTrackID = fParticleNav->find(anc) != fParticleNav->end() ? anc : -999;
        fParticle = nullptr;
        LOG_DEBUG("ParticleListAction") << "killing TrackID: " << trackID << " bc EM daughter, " << process << " "
                                        << pdg << ", use track id " << fCurrentTrackID;
        return;
      }
    }
    if (track->GetKineticEnergy() < fEnergyCut) {
      fParticle = nullptr;
      LOG_DEBUG("ParticleListAction") << "killing TrackID: " << fCurrentTrackID << " energy/fEnergyCut";
      fParentIDMap[trackID] = parentID;
      fCurrentTrackID = GetParentage(trackID);
      return;
    }
    if (fParticleNav->find(parentID) == fParticleNav->end()) {
      fParentIDMap[trackID] = parentID;
      const int anc = GetParentage(parentID);
      if (fParticleNav->find(anc) != fParticleNav->end()) {
        parentID = anc;
      } else {
        mf::LogWarning("ParticleListAction")
            << "can't find parent id: " << parentID << " in the particle navigator, or fParentIDMap."
            << " Make " << parentID << " the mother ID for" << " track ID " << fCurrentTrackID
            << " in the hope that it will aid debugging.";
      }
    }
  }

  if (process.empty()) {
    process = "unknown";
  } else if (Has(process, "Brem")) {
    fisFirstBremRecorded = true;
  } else if (Has(process, "Pair")) {
    fisFirstPairRecorded = true;
  }
  auto particle = std::make_unique<sim::Particle>(trackID, pdg, process, parentID,
                                                  track->GetDynamicParticle()->GetMass() / 1000, -1);
  const G4ThreeVector& pol = track->GetPolarization();
  particle->SetPolarization(TVector3(pol.x(), pol.y(), pol.z()));
  fParticle = particle.get();
  fParticleNav->insert(particle.release());
}

bool ParticleListAction::InsideBigBox(const G4ThreeVector& posMM) const {
  return fGeo->isInsideDetectorBigBox(posMM.x() / 10, posMM.y() / 10, posMM.z() / 10);
}

void ParticleListAction::AddPoint(const G4ThreeVector& p, double t, const G4ThreeVector& m, double e) {
  fParticle->AddTrajectoryPoint(TLorentzVector(p.x() / 10, p.y() / 10, p.z() / 10, t),
                                TLorentzVector(m.x() / 1000, m.y() / 1000, m.z() / 1000, e / 1000));
}

void ParticleListAction::SteppingAction(const G4Step* step) {
  if (!fParticle) return;
  if (fParticle->NumberTrajectoryPoints() == 0) {
    const G4StepPoint* pre = step->GetPreStepPoint();
    AddPoint(pre->GetPosition(), pre->GetGlobalTime(), pre->GetMomentum(), pre->GetTotalEnergy());
  }
  const G4StepPoint* post = step->GetPostStepPoint();
  if (fStoreTrajOutsideBigBox || InsideBigBox(post->GetPosition()))
    AddPoint(post->GetPosition(), post->GetGlobalTime(), post->GetMomentum(), post->GetTotalEnergy());
}

void ParticleListAction::PostTrackingAction(const G4Track* track) {
  if (!fParticle || fStoreTrajOutsideBigBox) return;
  if (!InsideBigBox(track->GetPosition()))
    AddPoint(track->GetPosition(), track->GetGlobalTime(), track->GetMomentum(), track->GetTotalEnergy());
}

void ParticleListAction::EndOfEventAction(const G4Event*) {
  UpdateDaughterInformation update;
  update.SetParticleNav(fParticleNav.get());
  for (auto& entry : *fParticleNav) update(entry);
  LOG_DEBUG("ParticleListAction") << *fParticleNav;
}

std::vector<sim::Particle> ParticleListAction::GetList() const {
  std::vector<sim::Particle> out;
  out.reserve(fParticleNav->size());
  int highest = 0;
  for (const auto& [id, p] : *fParticleNav) {
    out.push_back(*p);
    if (id > highest) highest = id;
  }
  fTrackIDOffset = highest + 100;
  LOG_DEBUG("ParticleListAction") << *fParticleNav << "\ntrack id offset is now " << fTrackIDOffset;
  return out;
}

void UpdateDaughterInformation::operator()(std::pair<const int, sim::Particle*>& entry) {
  sim::Particle* p = entry.second;
  const int mother = p->Mother();
  if (mother < 1) return;
  auto it = fParticleNav->find(mother);
  if (it != fParticleNav->end()) it->second->AddDaughter(p->TrackId());
}

}  // namespace g4ox
