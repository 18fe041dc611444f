// pa::ClusterEva: one "ClusterTruth" entry per cluster of a collection: its time span, hit count
// and summed ADC, and per contributing particle (in order of first appearance) its hits and ADC
// in the cluster against those in the whole event, its time span in the event and its energy.
//
// Each hit's particle is asked of the back-tracking service once per event (quietly) and cached;
// cluster hits of the event's own hit list read the cache too (a hit with no particle is the
// service's noise, and a loud lookup of one with a particle warns of nothing). The event-wide pass
// that follows every new particle reads the cache; only the hits that the service gave no
// particle are asked again, loudly, so its warnings come once per such hit and pass exactly as
// an uncached walk would give them.
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace pa {

class ClusterEva : public art::EDAnalyzer {
public:
  explicit ClusterEva(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  /// A particle's hits over the whole event.
  struct EventTally {
    int hits = 0;
    int adc = 0;
    float tmin = 9e19f;
    float tmax = -9e10f;
  };
  void TallyEvent(const std::vector<art::Ptr<rb::CellHit>>& hits);
  EventTally EventWidePass(const simb::MCParticle* particle) const;

  std::string fCellHitInput, fClusterInput;

  TTree* fTree = nullptr;
  int fEvtID = 0;
  bool fView = false;
  double fTmin = 0, fTmax = 0;
  int fNhits = 0, fTotADC = 0;
  std::vector<float> fTrueHits, fTotTrueHits, fTrueADC, fTotTrueADC, fTrueTmin, fTrueTmax, fTrueEnergy;
  std::vector<int> fTrackIDs;
  std::unordered_map<int, std::size_t> fTrackIndex;  // track id -> its position in the lists

  // Per event: each event hit's particle (null: none) and the tallies by particle.
  std::vector<art::Ptr<rb::CellHit>> fEventHits;
  std::vector<const simb::MCParticle*> fHitParticle;
  std::vector<std::size_t> fUnattributed;
  std::unordered_map<const simb::MCParticle*, EventTally> fTallies;
  art::ProductID fEventHitsID;
};

ClusterEva::ClusterEva(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

void ClusterEva::reconfigure(const fhicl::ParameterSet& p)
{
  fCellHitInput = p.get<std::string>("CellHitInput");
  fClusterInput = p.get<std::string>("ClusterInput");
}

void ClusterEva::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("ClusterTruth", "Hough Phase Space");
  fTree->Branch("evtID", &fEvtID, "evtID/I", 32000);
  fTree->Branch("view", &fView, "VIEW/O", 32000);
  fTree->Branch("Tmin", &fTmin, "Tmin/D", 32000);
  fTree->Branch("Tmax", &fTmax, "Tmax/D", 32000);
  fTree->Branch("Nhits", &fNhits, "Nhits/I", 32000);
  fTree->Branch("totADC", &fTotADC, "totADC/I", 32000);
  fTree->Branch("TrueHits", &fTrueHits, 32000, 99);
  fTree->Branch("totTrueHits", &fTotTrueHits, 32000, 99);
  fTree->Branch("TrueADC", &fTrueADC, 32000, 99);
  fTree->Branch("totTrueADC", &fTotTrueADC, 32000, 99);
  fTree->Branch("TrueTmin", &fTrueTmin, 32000, 99);
  fTree->Branch("TrueTmax", &fTrueTmax, 32000, 99);
  fTree->Branch("TrueEnergy", &fTrueEnergy, 32000, 99);
}

void ClusterEva::TallyEvent(const std::vector<art::Ptr<rb::CellHit>>& hits)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  fHitParticle.assign(hits.size(), nullptr);
  fUnattributed.clear();
  fTallies.clear();
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const simb::MCParticle* particle = nullptr;
    try {
      particle = bt->HitToParticle(hits[i], true);
    } catch (const std::exception&) {
      // asked again (and failing again) in each event-wide pass
    }
    fHitParticle[i] = particle;
    if (!particle) {
      fUnattributed.push_back(i);
      continue;
    }
    EventTally& t = fTallies[particle];
    ++t.hits;
    t.adc += hits[i]->ADC();
    const float tns = hits[i]->TNS();
    if (tns < t.tmin) t.tmin = tns;
    if (tns > t.tmax) t.tmax = tns;
  }
}

ClusterEva::EventTally ClusterEva::EventWidePass(const simb::MCParticle* particle) const
{
  // The loud lookups of the unattributed hits give the service's warnings of an uncached walk.
  art::ServiceHandle<cheat::BackTracker> bt;
  for (std::size_t i : fUnattributed) {
    try {
      (void)bt->HitToParticle(fEventHits[i], false);
    } catch (const std::exception&) {
      // as in the quiet pass: no particle
    }
  }
  const auto it = fTallies.find(particle);
  return it == fTallies.end() ? EventTally{} : it->second;
}

void ClusterEva::analyze(const art::Event& evt)
{
  fEvtID = static_cast<int>(evt.event());
  const auto clusters = evt.getValidHandle<std::vector<rb::Cluster>>(fClusterInput);
  const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitInput);
  fEventHits.clear();
  for (std::size_t i = 0; i < hits->size(); ++i) fEventHits.emplace_back(hits, i);
  fEventHitsID = hits.id();
  TallyEvent(fEventHits);

  art::ServiceHandle<cheat::BackTracker> bt;
  for (const rb::Cluster& cluster : *clusters) {
    for (auto* list : {&fTrueHits, &fTotTrueHits, &fTrueADC, &fTotTrueADC, &fTrueTmin, &fTrueTmax, &fTrueEnergy})
      list->clear();
    fTrackIDs.clear();
    fTrackIndex.clear();
    fTotADC = 0;
    fNhits = static_cast<int>(cluster.NCell());
    if (fNhits == 0) {
      // No hit 0 to start from: an entry of zeros, view true as for a cluster without X hits.
      fTmin = fTmax = 0;
      fView = true;
      fTree->Fill();
      continue;
    }
    fTmin = fTmax = cluster.Cell(0)->TNS();
    fView = cluster.Cell(0)->View() != geo::kX;
    for (unsigned int h = 0; h < cluster.NCell(); ++h) {
      const art::Ptr<rb::CellHit> hit = cluster.Cell(h);
      fTotADC += hit->ADC();
      if (hit->TNS() < fTmin) fTmin = hit->TNS();
      if (hit->TNS() > fTmax) fTmax = hit->TNS();
      try {
        const simb::MCParticle* particle = nullptr;
        if (hit.id() == fEventHitsID && hit.key() < fHitParticle.size()) {
          particle = fHitParticle[hit.key()];
        } else {
          if (bt->IsNoise(hit)) continue;
          particle = bt->HitToParticle(hit, false);
        }
        if (!particle) continue;
        const auto known = fTrackIndex.find(particle->TrackId());
        if (known != fTrackIndex.end()) {
          fTrueHits[known->second] += 1;
          fTrueADC[known->second] += hit->ADC();
          continue;
        }
        const EventTally t = EventWidePass(particle);
        fTrackIndex.emplace(particle->TrackId(), fTrackIDs.size());
        fTrackIDs.push_back(particle->TrackId());
        fTrueHits.push_back(1);
        fTrueADC.push_back(hit->ADC());
        fTrueEnergy.push_back(static_cast<float>(particle->E(0)));
        fTotTrueHits.push_back(static_cast<float>(t.hits));
        fTotTrueADC.push_back(static_cast<float>(t.adc));
        fTrueTmin.push_back(t.tmin);
        fTrueTmax.push_back(t.tmax);
      } catch (const std::exception&) {
        // a failed lookup leaves this hit out of the particle lists
      }
    }
    fTree->Fill();
  }
}

}  // namespace pa

DEFINE_ART_MODULE(pa::ClusterEva)
