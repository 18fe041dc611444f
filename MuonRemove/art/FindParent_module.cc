// Parentage of the muon-removed slices: for every non-noise slice of the event reconstructed
// from the muon-removed digits, the slice of the full event that holds the largest fraction of
// its hits, the purity of that match and the fraction of the parent's surviving hits it
// collects. Hits of the two events are the same when plane, cell and TDC agree.
#include <memory>
#include <string>
#include <vector>

#include "MuonRemove/art/HitKey.h"
#include "MuonRemove/art/MRCCParent.h"
#include "MuonRemove/art/ParentMatch.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCParticle.h"

namespace murem {

namespace {

SliceHits KeysOf(const rb::Cluster& c)
{
  SliceHits s;
  s.noise = c.IsNoise();
  if (c.NCell() > 0) {
    s.minPlane = c.MinPlane();
    s.maxPlane = c.MaxPlane();
  }
  s.keys.reserve(c.NCell());
  for (unsigned int i = 0; i < c.NCell(); ++i) {
    const art::Ptr<rb::CellHit> h = c.Cell(i);
    s.keys.push_back(HitKey(h->Plane(), h->Cell(), h->TDC()));
    s.planes.push_back(h->Plane());
  }
  return s;
}

}  // namespace

class FindParent : public art::EDProducer {
public:
  explicit FindParent(const fhicl::ParameterSet& pset)
  {
    produces<std::vector<MRCCParent>>();
    produces<art::Assns<MRCCParent, rb::Cluster>>();
    reconfigure(pset);
  }
  ~FindParent() override = default;

  void reconfigure(const fhicl::ParameterSet& pset)
  {
    fClusterLabel = pset.get<std::string>("ClusterLabel");
    fHitLabel = pset.get<std::string>("HitLabel");
    fMrccLabel = pset.get<std::string>("MrccLabel");
    fMRClusterLabel = pset.get<std::string>("MRClusterLabel");
    fMRHitLabel = pset.get<std::string>("MRHitLabel");
  }

  void produce(art::Event& evt) override
  {
    auto records = std::make_unique<std::vector<MRCCParent>>();
    auto assns = std::make_unique<art::Assns<MRCCParent, rb::Cluster>>();
    fFullOf = nullptr;
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel(fClusterLabel, slices);
    if (slices->empty()) {
      mf::LogWarning("FindParent") << "Error retrieving slice list";
      return;
    }
    auto mrSlices = evt.getValidHandle<std::vector<rb::Cluster>>(fMRClusterLabel);
    if (mrSlices->empty()) {
      mf::LogWarning("FindParent") << "Error retrieving mrcc slice list";
      return;
    }
    evt.getValidHandle<std::vector<simb::MCParticle>>(fMrccLabel);  // the removal must have run
    auto mrHits = evt.getValidHandle<std::vector<rb::CellHit>>(fMRHitLabel);
    std::vector<art::Ptr<rb::CellHit>> hits;
    hits.reserve(mrHits->size());
    for (std::size_t i = 0; i < mrHits->size(); ++i) hits.emplace_back(mrHits, i);

    for (std::size_t i = 0; i < mrSlices->size(); ++i) {
      if ((*mrSlices)[i].IsNoise()) continue;
      float purity = -5, efficiency = -5;
      MRCCParent rec;
      rec.SetParentIndex(MatchToOrigSlice(art::Ptr<rb::Cluster>(mrSlices, i), slices, hits, purity, efficiency));
      rec.SetParentEff(efficiency);
      rec.SetParentPur(purity);
      records->push_back(rec);
      util::CreateAssn(*this, evt, *records, art::Ptr<rb::Cluster>(mrSlices, i), *assns);
    }
    evt.put(std::move(records));
    evt.put(std::move(assns));
  }

  /// The parent of the muon-removed slice `mr` among the full event's `slices`, given every hit
  /// of the muon-removed event: its index, -5 when no full-event slice qualifies. Writes the
  /// purity to `bestPur` (-1 without a parent) and, when there is a parent, the efficiency to
  /// `eff` (left as the caller set it otherwise).
  int MatchToOrigSlice(const art::Ptr<rb::Cluster>& mr, const art::Handle<std::vector<rb::Cluster>>& slices,
                       std::vector<art::Ptr<rb::CellHit>> hits, float& bestPur, float& eff) const
  {
    std::vector<uint64_t> keys;
    std::vector<uint16_t> planes;
    keys.reserve(hits.size());
    planes.reserve(hits.size());
    for (const art::Ptr<rb::CellHit>& h : hits) {
      keys.push_back(HitKey(h->Plane(), h->Cell(), h->TDC()));
      planes.push_back(h->Plane());
    }
    const ParentResult r = MatchToParent(KeysOf(*mr), FullSlices(*slices), keys, planes);
    bestPur = r.purity;
    if (r.index >= 0) eff = r.efficiency;
    return r.index;
  }

private:
  /// The full event's slices as the match sees them, made once per event.
  const std::vector<SliceHits>& FullSlices(const std::vector<rb::Cluster>& slices) const
  {
    if (fFullOf != &slices) {
      fFull.clear();
      fFull.reserve(slices.size());
      for (const rb::Cluster& s : slices) fFull.push_back(KeysOf(s));
      fFullOf = &slices;
    }
    return fFull;
  }

  std::string fClusterLabel, fHitLabel, fMrccLabel, fMRClusterLabel, fMRHitLabel;
  mutable const std::vector<rb::Cluster>* fFullOf = nullptr;  ///< reset at every event
  mutable std::vector<SliceHits> fFull;
};

}  // namespace murem

DEFINE_ART_MODULE(murem::FindParent)
