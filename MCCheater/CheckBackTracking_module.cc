// cheat::CheckBackTracking: asks the back-tracking service about every hit and every particle of
// the event, prints the answers, and stops the job at the first two answers that contradict
// each other.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/ParticleHistory.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cheat {

class CheckBackTracking : public art::EDAnalyzer {
public:
  explicit CheckBackTracking(const fhicl::ParameterSet& pset) { reconfigure(pset); }
  void reconfigure(const fhicl::ParameterSet& pset) { fHitModuleLabel = pset.get<std::string>("HitModuleLabel", "calhit"); }
  void analyze(const art::Event& evt) override;

  void CheckFLSHitConsistency(const art::Ptr<rb::CellHit>& hit);
  void CheckTrackIdToParticle();
  void CheckPurityAndEfficiency(const std::vector<art::Ptr<rb::CellHit>>& hits);

private:
  art::ServiceHandle<cheat::BackTracker> fBT;
  std::string fHitModuleLabel;
};

void CheckBackTracking::analyze(const art::Event& evt)
{
  const auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fHitModuleLabel);
  std::vector<art::Ptr<rb::CellHit>> hits;
  for (std::size_t i = 0; i < hitHandle->size(); ++i) hits.emplace_back(hitHandle, i);

  for (const art::Ptr<rb::CellHit>& hit : hits) {
    mf::LogVerbatim("CheckBackTracking") << *hit;
    if (fBT->IsNoise(hit)) {
      mf::LogVerbatim("CheckBackTracking") << "This hit is a noise hit."
                                           << " No truth info will be printed.";
      continue;
    }
    CheckFLSHitConsistency(hit);
    const TVector3 xyz = fBT->HitToXYZ(hit);
    mf::LogVerbatim("CheckBackTracking") << "hit  weighted mean position is (" << xyz.X() << "," << xyz.Y() << ","
                                         << xyz.Z() << ")";
    for (const cheat::TrackIDE& ide : fBT->HitToTrackIDE(hit))
      mf::LogVerbatim("CheckBackTracking") << "track id: " << ide.trackID << " contributed " << ide.energy << "/"
                                           << ide.energyFrac << " to the current hit";
    mf::LogVerbatim("CheckBackTracking") << "largest contributing particle is: " << *fBT->HitToParticle(hit, false);
  }

  CheckTrackIdToParticle();
  CheckPurityAndEfficiency(hits);
}

void CheckBackTracking::CheckFLSHitConsistency(const art::Ptr<rb::CellHit>& hit)
{
  const std::vector<sim::FLSHit> fromCell = fBT->CellToFLSHit(hit->Plane(), hit->Cell());
  for (const sim::FLSHit& fls : fBT->HitToFLSHit(hit)) {
    if (std::find(fromCell.begin(), fromCell.end(), fls) == fromCell.end())
      throw cet::exception("CheckBackTracking") << "FLSHits from Cell do not match FLSHits from Hit\n"
                                                << __FILE__ << ":" << __LINE__ << "\n";
  }
}

void CheckBackTracking::CheckTrackIdToParticle()
{
  const sim::ParticleNavigator& nav = fBT->ParticleNavigator();
  for (int id : fBT->GetTrackIDList()) {
    const sim::Particle* part = fBT->TrackIDToParticle(id);
    const sim::Particle* held = nav[id];
    if (part != held)
      throw cet::exception("CheckBackTracking") << "Same track ID returns different pointers: " << *part << "\n"
                                                << *held << "\n"
                                                << __FILE__ << ":" << __LINE__ << "\n";

    const art::Ptr<simb::MCTruth>& fromID = fBT->TrackIDToMCTruth(id);
    mf::LogVerbatim("CheckBackTracking") << "MCTruth for " << id << " is " << *fromID;

    const art::Ptr<simb::MCTruth>& fromParticle = fBT->ParticleToMCTruth(part);
    if (fromID.id() != fromParticle.id())
      throw cet::exception("CheckBackTrack") << "Track ID and Particle return different MCTruth:\n"
                                             << *fromID << "\n"
                                             << *fromParticle << "\n"
                                             << __FILE__ << ":" << __LINE__ << "\n";

    const std::vector<const sim::Particle*> back = fBT->MCTruthToParticles(fromID);
    if (std::find(back.begin(), back.end(), part) == back.end())
      throw cet::exception("CheckBackTracking") << "Cannot map particle to MCTruth and back again\n"
                                                << __FILE__ << ":" << __LINE__ << "\n";

    // The service answers with the eldest ancestor the navigator holds, so the expected particle
    // is found by walking the mothers up through the navigator (a primary is its own).
    const sim::Particle* eldest = part;
    for (auto it = nav.find(eldest->Mother()); it != nav.end() && it->second != eldest; it = nav.find(eldest->Mother()))
      eldest = it->second;
    const sim::Particle* mother = fBT->TrackIDToMotherParticle(id);
    if (mother != eldest)
      throw cet::exception("CheckBackTracking") << "Same track ID returns different mothers: " << *mother << "\n"
                                                << *eldest << "\n\t Parentage is:\n\t"
                                                << sim::ParticleHistory(&nav, id) << "\n"
                                                << __FILE__ << ":" << __LINE__ << "\n";
  }
}

void CheckBackTracking::CheckPurityAndEfficiency(const std::vector<art::Ptr<rb::CellHit>>& hits)
{
  art::PtrVector<rb::CellHit> all;
  for (const auto& h : hits) all.push_back(h);
  for (int id : fBT->GetTrackIDList()) {
    const std::set<int> ids{id};
    const double eff = fBT->HitCollectionEfficiency(ids, all, all, geo::kXorY, nullptr, false);
    const double pur = fBT->HitCollectionPurity(ids, all, nullptr, nullptr, false);
    mf::LogVerbatim("CheckBackTracking") << "track ID: " << id << " purity: " << pur << " efficiency: " << eff;
  }
}

}  // namespace cheat

DEFINE_ART_MODULE(cheat::CheckBackTracking)
