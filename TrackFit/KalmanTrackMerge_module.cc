// The two-view track merger: per slice, the two-dimensional tracks of the two-view tracker are
// joined within each view, paired across the views into three-dimensional tracks, and those of no
// pair are passed through. Output per slice: merged tracks, then pass-through x and y tracks, each
// associated with its slice.
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Track.h"
#include "TrackFit/KalmanGeoHelper.h"
#include "TrackFit/func/TrackMergeAlg.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace trk {

class KalmanTrackMerge : public art::EDProducer {
public:
  explicit KalmanTrackMerge(fhicl::ParameterSet const& pset)
  {
    reconfigure(pset);
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }
  ~KalmanTrackMerge() override = default;

  void reconfigure(fhicl::ParameterSet const& pset)
  {
    fTrackInput = pset.get<std::string>("TrackInput");
    fSliceInput = pset.get<std::string>("SliceInput");
    fBadChannels = pset.get<bool>("BadChannels");
    fObeyPreselection = pset.get<bool>("ObeyPreselection");
  }

  void produce(art::Event& evt) override
  {
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    // A fresh helper each event: its settings follow the geometry loaded for the run.
    fKGeo = std::make_unique<KalmanGeoHelper>(fBadChannels);
    TrackMergeAlg alg(*fgeom, *fKGeo);

    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceInput);
    art::PtrVector<rb::Cluster> sliceList;
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const art::Ptr<rb::Cluster> ptr(slices, i);
      if (fObeyPreselection && rb::IsFiltered(evt, ptr)) continue;
      sliceList.push_back(ptr);
    }
    const art::FindManyP<rb::Track> fmp(sliceList, evt, fTrackInput);
    for (std::size_t i = 0; i < sliceList.size(); ++i) {
      const rb::Cluster& slice = *sliceList[i];
      if (slice.IsNoise()) continue;
      const std::vector<art::Ptr<rb::Track>>& input = fmp.at(i);  // throws when the association is missing
      if (input.empty()) continue;

      const art::PtrVector<rb::CellHit> hits = slice.AllCells();
      const double avgX = slice.NXCell() ? slice.MeanX() : 0, avgY = slice.NYCell() ? slice.MeanY() : 0;
      alg.fXTable = BuildPositionTable(*fgeom, hits, geo::kX, avgX);
      alg.fYTable = BuildPositionTable(*fgeom, hits, geo::kY, avgY);

      std::vector<rb::Track> xTracks, yTracks;
      for (const auto& t : input) {
        if (t->View() == geo::kX) xTracks.push_back(*t);
        else if (t->View() == geo::kY) yTracks.push_back(*t);
      }
      std::vector<rb::Track> matched, unmatched;
      alg.MatchTracks(std::move(xTracks), std::move(yTracks), matched, unmatched);
      for (auto* list : {&matched, &unmatched})
        for (rb::Track& t : *list) {
          tracks->push_back(std::move(t));
          util::CreateAssn(*this, evt, *tracks, sliceList[i], *assns);
        }
    }
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

private:
  std::string fTrackInput;
  std::string fSliceInput;
  bool fBadChannels = true;
  bool fObeyPreselection = false;
  std::unique_ptr<KalmanGeoHelper> fKGeo;
  art::ServiceHandle<geo::Geometry> fgeom;
};

}  // namespace trk

DEFINE_ART_MODULE(trk::KalmanTrackMerge)
