// The cosmic rejection: one cosmic-rejection record per non-noise slice, associated with the
// slice, from the slice's cosmic track (label "cosmictrack") and its chosen reconstructed track
// (best muon identification under "PIDLabel", or the first track), with the two far-detector
// classifier scores. The per-slice work is CosRejAlg's, shared with the training tree writer.
#include <memory>
#include <string>
#include <vector>

#include "CosRej/CosRejAlg.h"
#include "CosRej/CosRejObj.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cosrej {

class CosRej : public art::EDProducer {
public:
  explicit CosRej(const fhicl::ParameterSet& pset)
    : fSlicerLabel(pset.get<std::string>("SlicerLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fTMVAPath(pset.get<std::string>("tmvapath")),
      fAlg(pset.get<std::string>("PIDLabel"), pset.get<bool>("UseLongestTrack"))
  {
    produces<std::vector<cosrej::CosRejObj>>();
    produces<art::Assns<cosrej::CosRejObj, rb::Cluster>>();
  }

  // Each far-detector run gets fresh readers; the previous run's are released.
  void beginRun(art::Run&) override { fAlg.BeginRun(util::EnvExpansion(fTMVAPath)); }

  void produce(art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    if (slices->empty()) {
      mf::LogWarning("No Slices") << "No Slices in the input file";
      return;
    }
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
    const art::FindManyP<rb::Track> fmKal(slicePtrs, evt, fTrackLabel);
    const art::FindManyP<rb::Track> fmCos(slicePtrs, evt, "cosmictrack");
    auto records = std::make_unique<std::vector<CosRejObj>>();
    auto assns = std::make_unique<art::Assns<CosRejObj, rb::Cluster>>();
    for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
      if (slicePtrs[s]->IsNoise()) continue;
      if (!fmCos.isValid()) {
        mf::LogError("CosRej") << "CosRej: No Cosmic Tracks! Do not go any further!";
        return;
      }
      CosRejObj rec;
      int chosen = -1;
      const CosRejAlg::Outcome o = fAlg.ProcessSlice(evt, *slicePtrs[s], fmCos.at(s), fmKal, s, rec, chosen);
      if (o == CosRejAlg::kStopEvent) return;
      if (o == CosRejAlg::kNoRecord) continue;
      records->push_back(rec);
      util::CreateAssn(*this, evt, *records, slicePtrs[s], *assns);
    }
    evt.put(std::move(records));
    evt.put(std::move(assns));
  }

private:
  std::string fSlicerLabel, fTrackLabel, fTMVAPath;
  CosRejAlg fAlg;
};

}  // namespace cosrej

DEFINE_ART_MODULE(cosrej::CosRej)
