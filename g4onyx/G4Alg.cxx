#include "g4onyx/G4Alg.h"

#include <sys/stat.h>

#include <iostream>
#include <set>

#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "Geometry/Geometry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "g4onyx/FLSHitListAction.h"
#include "g4onyx/ParticleListAction.h"
#include "g4onyx/func/SlimParticles.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nutools/G4Base/G4Helper.h"
#include "nutools/G4Base/UserActionFactory.h"
#include "nutools/G4Base/UserActionManager.h"

namespace g4ox {

namespace {
const char* TF(bool b) { return b ? "true" : "false"; }
}  // namespace

G4Alg::G4Alg(fhicl::ParameterSet const& pset)
    : fG4PhysListName(pset.get<std::string>("G4PhysListName", "QGSP_BERT")),
      fEnergyThresh(pset.get<double>("G4EnergyThreshold")),
      fManyParticles(pset.get<bool>("ManyParticles")),
      fSparseTrajectories(pset.get<bool>("SparseTrajectories")),
      fIsRockVetoUsed(pset.get<bool>("G4CheckRockVeto")),
      fSlimSimParticles(pset.get<bool>("SlimSimParticles")),
      fGenModuleLabel(pset.get<std::string>("GenModuleLabel")) {
  fUserActions = pset.get<std::vector<std::string>>("AddedUserActions", {});
  fOverrideLifetimePDG = pset.get<std::vector<int>>("OverrideLifetimePDG", {});
  fOverrideLifetimeNS = pset.get<std::vector<double>>("OverrideLifetimeNS", {});
  if (fOverrideLifetimePDG.size() != fOverrideLifetimeNS.size()) {
    const size_t npdg = fOverrideLifetimePDG.size(), nns = fOverrideLifetimeNS.size();
    mf::LogError("G4Alg") << "Attempt to override PDG lifetime in Geant4 failed\n"
                          << "due to size mismatch: " << npdg << " PDG vs. " << nns << " times";
    fOverrideLifetimePDG.clear();
    fOverrideLifetimeNS.clear();
    throw cet::exception("OverrideLifetimePairMismatch")
        << "Can't override G4 particle lifetimes without matching set: " << npdg << " PDG vs. " << nns << " times\n"
        << __FILE__ << ":" << __LINE__ << "\n";
  }

  const std::string macro = pset.get<std::string>("G4MacroPath");
  cet::search_path sp("FW_SEARCH_PATH");
  sp.find_file(macro, fG4MacroPath);
  struct stat sb;
  if (fG4MacroPath.empty() || ::stat(fG4MacroPath.c_str(), &sb) != 0)
    throw cet::exception("NoG4Macro") << "G4 macro file " << macro << " not found!\n"
                                      << __FILE__ << ":" << __LINE__ << "\n";
  mf::LogInfo("G4Alg") << "Geant4 macro " << macro << " resolved to " << fG4MacroPath;

  art::ServiceHandle<geo::Geometry> geo;
  fGDMLFile = geo->GDMLFile();
  fG4Help = std::make_unique<g4b::G4Helper>(fG4MacroPath, fG4PhysListName, fGDMLFile);

  const bool overlap = pset.get<bool>("G4OverlapCheck", false);
  const bool validate = pset.get<bool>("G4ValidateGDMLSchema", true);
  if (overlap || !validate)
    mf::LogInfo("G4Alg") << "non-standard GDML processing: " << "overlapCheck " << TF(overlap) << " [" << TF(false)
                         << "] " << "validateGDMLSchema " << TF(validate) << " ]" << TF(true) << "] ";
  fG4Help->SetOverlapCheck(overlap);
  fG4Help->SetValidateGDMLSchema(validate);
  fG4Help->InitPhysics();

  auto* fls = new FLSHitListAction(fEnergyThresh, fIsRockVetoUsed);
  fls->SetName("g4ox::FLSHitListAction");
  fls->Config(pset);
  auto* pla = new ParticleListAction(fEnergyThresh, fManyParticles);
  pla->SetName("g4ox::ParticleListAction");
  pla->Config(pset);

  g4b::UserActionManager* uam = g4b::UserActionManager::Instance();
  uam->AddAndAdoptAction(pla);
  fPlaIndex = uam->GetSize() - 1;
  uam->AddAndAdoptAction(fls);
  fFlsIndex = uam->GetSize() - 1;
  ConfigUserActionManager(fUserActions, pset);
  uam->PrintActionList("config");
  fG4Help->SetUserAction();
  OverridePDGLifetimes();
}

G4Alg::~G4Alg() = default;

void G4Alg::ConfigUserActionManager(const std::vector<std::string>& names, fhicl::ParameterSet const& pset) {
  g4b::UserActionFactory& factory = g4b::UserActionFactory::Instance();
  for (const std::string& name : names) {
    g4b::UserAction* action = factory.GetUserAction(name);
    if (!action) {
      std::cout << "g4ox::G4Alg requested UserAction \"" << name << "\" from " << "g4b::UserActionFactory" << std::endl
                << "but it only knows about: " << std::endl;
      for (const std::string& known : factory.AvailableUserActions()) std::cout << "   " << known << std::endl;
      // A misspelt action would silently change the simulation: stop instead of going on.
      std::cout << "stopping: unknown action" << std::endl;
      throw cet::exception("G4Alg") << "unknown user action \"" << name << "\" in \"AddedUserActions\"\n";
    }
    const size_t colon = name.rfind(':');
    const std::string sub = colon == std::string::npos ? name : name.substr(colon + 1);
    fhicl::ParameterSet actionPset;
    const bool found = pset.get_if_present(sub, actionPset);
    mf::LogInfo("G4Alg") << "UserAction \"" << name << "\" to be Config() with "
                         << (found ? "" : "G4AlgPSet, couldn't find ") << "\"" << sub << "\" pset";
    action->SetName(name);
    try {
      action->Config(found ? actionPset : pset);
    } catch (...) {
      delete action;
      throw;
    }
    g4b::UserActionManager::Instance()->AddAndAdoptAction(action);
  }
}

void G4Alg::OverridePDGLifetimes() {
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  for (size_t k = 0; k < fOverrideLifetimePDG.size(); ++k) {
    const int pdg = fOverrideLifetimePDG[k];
    G4ParticleDefinition* def = table->FindParticle(pdg);
    if (!def) {
      mf::LogError("G4Alg") << "Attempt to override PDG lifetime in Geant4 failed "
                            << "to get a G4ParticleDefintions for PDG=" << pdg;
      continue;
    }
    mf::LogInfo("G4Alg") << "Modifying the G4ParticleDefinition for PDG=" << pdg << ", lifetime was "
                         << def->GetPDGLifeTime() << " (ns) to " << fOverrideLifetimeNS[k];
    def->SetPDGLifeTime(fOverrideLifetimeNS[k]);
  }
}

ParticleListAction* G4Alg::PLA() const {
  return static_cast<ParticleListAction*>(g4b::UserActionManager::Instance()->GetAction(fPlaIndex));
}
FLSHitListAction* G4Alg::FLS() const {
  return static_cast<FLSHitListAction*>(g4b::UserActionManager::Instance()->GetAction(fFlsIndex));
}

void G4Alg::RunGeant(std::vector<art::Handle<std::vector<simb::MCTruth>>>& mclists,
                     std::vector<sim::FLSHitList>& flslists, std::vector<sim::Particle>& particlelist,
                     IndexTable& particleListIndices) {
  std::vector<const std::vector<simb::MCTruth>*> lists;
  for (const auto& h : mclists) lists.push_back(h.product());
  RunGeant(lists, flslists, particlelist, particleListIndices);
}

void G4Alg::RunGeant(const std::vector<const std::vector<simb::MCTruth>*>& mclists,
                     std::vector<sim::FLSHitList>& flslists, std::vector<sim::Particle>& particlelist,
                     IndexTable& particleListIndices) {
  PLA()->ResetTrackIDOffset(0);
  particlelist.clear();
  flslists.clear();
  particleListIndices.clear();
  particleListIndices.resize(mclists.size());
  for (size_t c = 0; c < mclists.size(); ++c) {
    for (const simb::MCTruth& truth : *mclists[c]) {
      const size_t start = particlelist.size();
      RunGeant(&truth, flslists, particlelist, -1);
      particleListIndices[c].emplace_back(start, particlelist.size());
    }
  }
}

void G4Alg::RunGeant(art::Ptr<simb::MCTruth> mctruth, std::vector<sim::FLSHitList>& flslists,
                     std::vector<sim::Particle>& particlelist, int trackIDOffset) {
  RunGeant(mctruth.get(), flslists, particlelist, trackIDOffset);
}

void G4Alg::RunGeant(const simb::MCTruth* mctruth, std::vector<sim::FLSHitList>& flslists,
                     std::vector<sim::Particle>& particlelist, int trackIDOffset) {
  LOG_DEBUG("G4Alg") << *mctruth;
  ParticleListAction* pla = PLA();
  if (trackIDOffset > 0) pla->ResetTrackIDOffset(trackIDOffset);
  fG4Help->G4Run(mctruth);
  FLSHitListAction* fls = FLS();
  if (fSlimSimParticles && fls->GetList().fHits.empty()) return;
  std::vector<sim::Particle> copy = pla->GetList();
  if (fSparseTrajectories)
    for (sim::Particle& p : copy) p.SparsifyTrajectory();
  // The action empties its list when the next interaction begins: take the hits, do not copy them.
  flslists.push_back(fls->TakeList());
  if (!fSlimSimParticles) {
    particlelist.insert(particlelist.end(), std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
    return;
  }
  std::set<int> ids;
  for (const sim::FLSHit& h : flslists.back().fHits) ids.insert(h.GetTrackID());
  std::vector<sim::Particle> kept = SlimParticles(copy, ids);
  particlelist.insert(particlelist.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

}  // namespace g4ox
