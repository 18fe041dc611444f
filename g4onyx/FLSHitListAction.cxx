#include "g4onyx/FLSHitListAction.h"

#include <cmath>
#include <iostream>
#include <map>
#include <vector>

#include "G4EnergyLossForExtrapolator.hh"
#include "G4IonisParamMat.hh"
#include "G4Material.hh"
#include "G4Step.hh"
#include "G4StepPoint.hh"
#include "G4Track.hh"
#include "G4VPhysicalVolume.hh"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "g4onyx/ParticleListAction.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nutools/G4Base/UserActionFactory.h"

USERACTIONREG3(g4ox, FLSHitListAction, g4oxFLSHitListAction)

namespace g4ox {

namespace {
const G4String kNoName;
const G4String& VolumeName(const G4VPhysicalVolume* v) { return v ? v->GetName() : kNoName; }
}  // namespace

FLSHitListAction::FLSHitListAction()
    : fFLSHit(std::make_unique<sim::FLSHit>()), fFLSHitList(std::make_unique<sim::FLSHitList>()) {}

FLSHitListAction::FLSHitListAction(double energyThreshold, bool rockVeto)
    : fFLSHit(std::make_unique<sim::FLSHit>()),
      fFLSHitList(std::make_unique<sim::FLSHitList>()),
      fEnergyCut(energyThreshold * 1000),
      fIsRockVetoUsed(rockVeto) {
  if (fIsRockVetoUsed) fEnergyExtrapolator = std::make_unique<G4EnergyLossForExtrapolator>(0);
}

FLSHitListAction::~FLSHitListAction() = default;

void FLSHitListAction::Config(fhicl::ParameterSet const& pset) {
  fEnergyCut = pset.get<double>("G4EnergyThreshold") * 1000;
  fBirksConstant = pset.get<double>("BirksConstant");
  fIsRockVetoUsed = pset.get<bool>("G4CheckRockVeto");
  fPerformFLSHitListSuppression = pset.get<bool>("PerformFLSHitListSuppression");
  // An action made by the factory has no extrapolator; the veto needs one.
  if (fIsRockVetoUsed && !fEnergyExtrapolator) fEnergyExtrapolator = std::make_unique<G4EnergyLossForExtrapolator>(0);
}

void FLSHitListAction::PrintConfig(std::string const&) {
  mf::LogInfo("FLSHitListAction") << "FLSHitListAction::PrintConfig \n"
                                  << "    EnergyCut          " << fEnergyCut << "\n"
                                  << "    BirksConstant      " << fBirksConstant << "\n"
                                  << "    IsRockVetoUsed     " << (fIsRockVetoUsed ? "true" : "false") << "\n";
}

void FLSHitListAction::BeginOfEventAction(const G4Event*) {
  fFLSHitList->fHits.clear();
  if (!fGeo) fGeo = &*art::ServiceHandle<geo::Geometry>();
  fLastId = 0;
  fLastCell = nullptr;
}

const geo::CellGeo* FLSHitListAction::CellOf(geo::CellUniqueId id, int& plane, int& cell) {
  if (id != fLastId || !fLastCell) {
    fLastCell = fGeo->IdToCell(id, &fLastPlane, &fLastCellNo);
    fLastId = id;
  }
  plane = fLastPlane;
  cell = fLastCellNo;
  return fLastCell;
}

void FLSHitListAction::PreTrackingAction(const G4Track*) {
  fIsParticleInsideDetectorBigBox = false;
  fIsRockVetoChecked = false;
  fFLSHit->Clear();
  fFLSHit->SetCellUniqueId(0);
  fPendingEdep = fPendingEdepBirks = 0;
  LOG_DEBUG("FLSHitListAction") << "pretracking step with track id: " << ParticleListAction::GetCurrentTrackID();
}

void FLSHitListAction::PostTrackingAction(const G4Track*) {
  LOG_DEBUG("FLSHitListAction") << "done tracking for this g4 track, now " << fFLSHitList->fHits.size() << " hits";
}

void FLSHitListAction::EndOfEventAction(const G4Event*) {
  if (fPerformFLSHitListSuppression) SuppressFLSHitList(*fFLSHitList);
}

double FLSHitListAction::ScintillatorDensity() {
  TGeoManager* mgr = fGeo->ROOTGeoManager();
  if (!mgr)
    throw cet::exception("NoTGeoManager") << "FLSHitListAction: no TGeoManager given by fGeo.  "
                                          << "I need this to get the scintillator density.  Failing.\n"
                                          << __FILE__ << ":" << __LINE__ << "\n";
  if (mgr != fDensityGeo) {
    const TGeoMaterial* mat = mgr->GetMaterial("Scintillator");
    if (!mat)
      throw cet::exception("NoTGeoMaterial") << "FLSHitListAction: no TGeoMaterial names 'Scintillator' found.  "
                                             << "I need this to get the scintillator density.  Failing.\n"
                                             << __FILE__ << ":" << __LINE__ << "\n";
    fDensity = mat->GetDensity();
    fDensityGeo = mgr;
    fBirksMaterial = nullptr;
  }
  return fDensity;
}

bool FLSHitListAction::IsRockVetoed(const G4Track* track) {
  if (track->GetDefinition()->GetPDGCharge() == 0) return false;
  const G4Material* mat = track->GetMaterial();
  if (!mat || mat->GetName() != "Granite") return false;
  if (!fEnergyExtrapolator) fEnergyExtrapolator = std::make_unique<G4EnergyLossForExtrapolator>(0);
  const G4ThreeVector pos = track->GetStep()->GetPreStepPoint()->GetPosition() / 10;
  const G4ThreeVector& dir = track->GetMomentumDirection();
  TGeoManager* mgr = fGeo->ROOTGeoManager();
  if (!mgr) return false;
  mgr->InitTrack(pos.x(), pos.y(), pos.z(), dir.x(), dir.y(), dir.z());
  mgr->FindNextBoundary();
  const double distCm = mgr->GetStep();
  const double left =
      fEnergyExtrapolator->EnergyAfterStep(track->GetKineticEnergy(), distCm * 10, mat, track->GetDefinition());
  return fEnergyCut > left;
}

void FLSHitListAction::SteppingAction(const G4Step* step) {
  G4Track* track = step->GetTrack();
  if (fIsRockVetoUsed && !fIsRockVetoChecked) {
    if (IsRockVetoed(track)) {
      track->SetTrackStatus(fKillTrackAndSecondaries);
      return;
    }
    fIsRockVetoChecked = true;
  }
  const G4StepPoint* pre = step->GetPreStepPoint();
  const G4StepPoint* post = step->GetPostStepPoint();
  double prePos[3] = {pre->GetPosition().x() / 10, pre->GetPosition().y() / 10, pre->GetPosition().z() / 10};
  double postPos[3] = {track->GetPosition().x() / 10, track->GetPosition().y() / 10, track->GetPosition().z() / 10};
  if (prePos[0] == postPos[0] && prePos[1] == postPos[1] && prePos[2] == postPos[2]) return;

  if (fGeo->isDetectorBigBoxUsed()) {
    const bool inside = fGeo->isInsideDetectorBigBox(postPos[0], postPos[1], postPos[2]);
    if (fIsParticleInsideDetectorBigBox && !inside)
      track->SetTrackStatus(fStopAndKill);
    else
      fIsParticleInsideDetectorBigBox = inside;
  }

  G4Material* material = track->GetMaterial();
  if (!material || material->GetName() != "Scintillator") return;

  const G4ThreeVector mom = track->GetMomentum();
  const double p = mom.mag();
  const double dcos[3] = {p > 0 ? mom.x() / p : 0, p > 0 ? mom.y() / p : 0, p > 0 ? mom.z() / p : 1};
  const double stepCm = step->GetStepLength() / 10;
  geo::CellUniqueId id = fGeo->NearbyCellId(postPos[0], postPos[1], postPos[2], dcos[0], dcos[1], dcos[2], stepCm);
  if (id == 0) id = fGeo->NearbyCellId(prePos[0], prePos[1], prePos[2], dcos[0], dcos[1], dcos[2], stepCm);

  const double density = ScintillatorDensity();
  if (material != fBirksMaterial || fBirksWritten != fBirksConstant) {
    material->GetIonisation()->SetBirksConstant(fBirksConstant / density * 10 / 1000);
    fBirksMaterial = material;
    fBirksWritten = fBirksConstant;
  }
  const float edep = static_cast<float>(step->GetTotalEnergyDeposit() / 1000);
  const float edepBirks = static_cast<float>(fEmSaturation.VisibleEnergyDeposition(step) / 1000);

  if (id == 0 && fFLSHit->GetCellUniqueId() != 0 && VolumeName(track->GetVolume()) == VolumeName(pre->GetPhysicalVolume()))
    id = fFLSHit->GetCellUniqueId();
  if (id == 0) {
    mf::LogWarning("CantFindCell") << "Can't find cell in ROOT Geometry, first energy deposition" << " dE = " << edep
                                   << " (GeV) for this track will be added to first located hit.";
    fPendingEdep += edep;
    fPendingEdepBirks += edepBirks;
    return;
  }

  int plane = 0, cell = 0;
  const geo::CellGeo* cg = CellOf(id, plane, cell);
  if (fFLSHit->GetCellUniqueId() != id) {
    fFLSHit->Clear();
    fFLSHit->SetPDG(track->GetDefinition()->GetPDGEncoding());
    fFLSHit->SetTrackId(ParticleListAction::GetCurrentTrackID());
    fFLSHit->SetCellUniqueId(id);
    fFLSHit->SetPlane(plane);
    fFLSHit->SetCell(cell);
    if (fPendingEdep != 0 || fPendingEdepBirks != 0) {
      fFLSHit->AddEdep(fPendingEdep);
      fFLSHit->AddEdepBirks(fPendingEdepBirks);
      fPendingEdep = fPendingEdepBirks = 0;
    }
  }
  double local[3];
  cg->WorldToLocal(prePos, local);
  fFLSHit->AddEdep(edep);
  fFLSHit->AddEdepBirks(edepBirks);
  fFLSHit->AddPos(static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2]),
                  pre->GetGlobalTime(), static_cast<float>(pre->GetKineticEnergy() / 1000));

  const bool leaving = VolumeName(post->GetPhysicalVolume()) != VolumeName(track->GetVolume());
  if ((leaving || track->GetKineticEnergy() == 0) && fFLSHit->GetEdep() > 0) {
    const geo::CellGeo* hitCell = CellOf(fFLSHit->GetCellUniqueId(), plane, cell);
    hitCell->WorldToLocal(postPos, local);
    fFLSHit->AddPos(static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2]),
                    post->GetGlobalTime(), static_cast<float>(post->GetKineticEnergy() / 1000));
    fFLSHitList->fHits.push_back(*fFLSHit);
    fFLSHit->SetCellUniqueId(0);
  }
}

void FLSHitListAction::SuppressFLSHitList(sim::FLSHitList& list) {
  std::map<geo::CellUniqueId, std::map<int, std::vector<const sim::FLSHit*>>> groups;
  for (const sim::FLSHit& h : list.fHits) groups[h.GetCellUniqueId()][h.GetTrackID()].push_back(&h);
  std::vector<sim::FLSHit> merged;
  for (const auto& [cellId, byTrack] : groups) {
    for (const auto& [trackId, hits] : byTrack) {
      const sim::FLSHit& first = *hits.front();
      sim::FLSHit out;
      out.SetCellUniqueId(cellId);
      out.SetPlane(first.GetPlaneID());
      out.SetCell(first.GetCellID());
      out.SetPDG(first.GetPDG());
      out.SetTrackId(trackId);
      float d = 0, birks = 0;
      float ex = 0, ey = 0, ez = 0, xx = 0, xy = 0, xz = 0, ee = 0, xe = 0;
      double et = 0, xt = 0;
      for (const sim::FLSHit* h : hits) {
        const float w = h->GetEdep();
        d += w;
        birks += h->GetEdepBirks();
        if (h->GetNPoints() == 0) continue;
        ex += h->GetEntryX() * w; ey += h->GetEntryY() * w; ez += h->GetEntryZ() * w;
        xx += h->GetExitX() * w; xy += h->GetExitY() * w; xz += h->GetExitZ() * w;
        et += h->GetT(0) * w; xt += h->fT.back() * w;
        ee += h->GetEntryEnergy(); xe += h->GetExitEnergy();
      }
      out.AddPos(ex / d, ey / d, ez / d, et / d, ee);
      out.AddPos(xx / d, xy / d, xz / d, xt / d, xe);
      out.AddEdep(d);
      out.AddEdepBirks(birks);
      merged.push_back(std::move(out));
    }
  }
  list.fHits = std::move(merged);
}

void FLSHitListAction::ParticleProjection(const G4Track*) const {
  double b[6];
  fGeo->WorldBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  std::cout << "World X " << b[0] << "  " << b[1] << "\nWorld Y " << b[2] << "  " << b[3] << "\nWorld Z " << b[4]
            << "  " << b[5] << "\n";
  fGeo->DetectorEnclosureBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  std::cout << "Detector X " << b[0] << "  " << b[1] << "\nDetector Y " << b[2] << "  " << b[3] << "\nDetector Z "
            << b[4] << "  " << b[5] << "\n";
}

}  // namespace g4ox
