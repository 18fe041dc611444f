// Hough lines of every slice: the slice's hits are scrubbed, and each view's multi-point Hough
// transform puts its lines (x view, then y view) with an association to the slice. Slices with
// fewer than "HitMin" scrubbed hits in either view, the noise slice and (with
// "ObeyPreselection") filtered slices get no result.
#include <memory>
#include <string>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "HoughTransform/MultiHough2P.h"
#include "HoughTransform/ScrubHits.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/HitList.h"
#include "RecoBase/HoughResult.h"
#include "TH2F.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace hough {

class MultiHoughT : public art::EDProducer {
public:
  explicit MultiHoughT(const fhicl::ParameterSet& pset)
  {
    reconfigure(pset);
    produces<std::vector<rb::HoughResult>>();
    produces<art::Assns<rb::HoughResult, rb::Cluster>>();
  }

  void reconfigure(const fhicl::ParameterSet& p)
  {
    fWriteHoughHistos = p.get<int>("WriteHoughHistos");
    fWeightByQ = p.get<int>("WeightByQ");
    fRhoBinSz = p.get<double>("RhoBinSz");
    fThetaBinSz = p.get<double>("ThetaBinSz");
    fRhoSmoothWin = p.get<int>("RhoSmoothWin");
    fThetaSmoothWin = p.get<int>("ThetaSmoothWin");
    fRsqr = p.get<double>("Rsqr");
    fPco = p.get<double>("PeakCO");
    fLoops = p.get<int>("MHLoops");
    fHitMin = p.get<unsigned int>("HitMin");
    fRemoveDist = p.get<double>("RemoveDist");
    fSlicerLabel = p.get<std::string>("SlicerLabel");
    fObeyPreselection = p.get<bool>("ObeyPreselection");
    const auto bad = [](const char* key, const char* why) {
      return cet::exception("Configuration") << "MultiHoughT: \"" << key << "\" " << why << "\n";
    };
    if (!(fRhoBinSz > 0)) throw bad("RhoBinSz", "must be positive");
    if (!(fThetaBinSz > 0)) throw bad("ThetaBinSz", "must be positive");
    if (fRhoSmoothWin < 0) throw bad("RhoSmoothWin", "must not be negative");
    if (fThetaSmoothWin < 0) throw bad("ThetaSmoothWin", "must not be negative");
    if (fLoops < 0) throw bad("MHLoops", "must not be negative");
  }

  /// The scrubbing rule with the fixed 60 cm gap and the job's bad channels.
  art::PtrVector<rb::CellHit> Scrub(art::PtrVector<rb::CellHit> c) const
  {
    art::ServiceHandle<chaninfo::BadChanList> bcl;
    return ScrubHits(c, kScrubMaxGap, *art::ServiceHandle<geo::Geometry>(),
                     [&bcl](int plane, int cell) { return bcl->IsBad(plane, cell); });
  }

  void WriteHoughHistos(const MultiHough2P& h, const art::Event& evt, std::size_t slice) const
  {
    const TH2F* map = h.MapToTH2F();
    if (!map) return;
    art::ServiceHandle<art::TFileService> tfs;
    TH2F* copy = tfs->make<TH2F>(*map);
    // One name per view, event and slice: copies of later maps never replace earlier ones.
    copy->SetName(Form("houghmap_%s_r%d_s%d_e%d_sl%zu", h.fView == geo::kX ? "x" : "y", evt.run(), evt.subRun(),
                       evt.event(), slice));
  }

  void produce(art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    auto results = std::make_unique<std::vector<rb::HoughResult>>();
    auto assns = std::make_unique<art::Assns<rb::HoughResult, rb::Cluster>>();
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if (fObeyPreselection && rb::IsFiltered(evt, art::Ptr<rb::Cluster>(slices, i)))
        continue;
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise()) continue;
      const rb::Cluster scrubbed(Scrub(slice.AllCells()), 0);
      const rb::HitList hits(scrubbed, fWeightByQ != 0);
      MultiHough2P hx(geo::kX, fRhoBinSz, fThetaBinSz, fRhoSmoothWin, fThetaSmoothWin, fRsqr, fPco, fLoops, fRemoveDist);
      MultiHough2P hy(geo::kY, fRhoBinSz, fThetaBinSz, fRhoSmoothWin, fThetaSmoothWin, fRsqr, fPco, fLoops, fRemoveDist);
      if (scrubbed.NXCell() < fHitMin || scrubbed.NYCell() < fHitMin) continue;
      const art::Ptr<rb::Cluster> slicePtr(slices, i);
      hx.MultiMap(hits);
      hy.MultiMap(hits);
      for (const MultiHough2P* h : {&hx, &hy}) {
        results->push_back(h->fH);
        util::CreateAssn(*this, evt, *results, slicePtr, *assns);
      }
      if (fWriteHoughHistos) {
        WriteHoughHistos(hx, evt, i);
        WriteHoughHistos(hy, evt, i);
      }
    }
    evt.put(std::move(results));
    evt.put(std::move(assns));
  }

private:
  int fWriteHoughHistos = 0;
  int fWeightByQ = 0;
  double fRhoBinSz = 0, fThetaBinSz = 0;
  int fRhoSmoothWin = 0, fThetaSmoothWin = 0;
  double fRsqr = 0, fPco = 0;
  int fLoops = 0;
  unsigned int fHitMin = 0;
  double fRemoveDist = 0;
  std::string fSlicerLabel;
  bool fObeyPreselection = false;
};

}  // namespace hough

DEFINE_ART_MODULE(hough::MultiHoughT)
