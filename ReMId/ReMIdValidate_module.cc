// Validation histograms of the muon identification: in the slice that best contains a neutrino
// interaction, the identification value and the dE/dx and scattering samples of every track, of
// the highest-scoring track, of the track that best collects the true muon and of that track
// when contained; and, for the target of the muon identification, the highest value in the best
// slice of every muon-neutrino CC and every NC event (-1 without a value), from which remid_report
// finds the efficiency at a purity.
#include <set>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "ReMId/ReMId.h"
#include "ReMId/func/Interaction.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/Particle.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "fhiclcpp/ParameterSet.h"

namespace remid {

class ReMIdValidate : public art::EDAnalyzer {
public:
  explicit ReMIdValidate(const fhicl::ParameterSet& pset)
    : fSliceLabel(pset.get<std::string>("SliceLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPidLabel(pset.get<std::string>("PidLabel"))
  {
  }
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override {}

  /// Start 100 cm inside the fixed far-detector bounds, stop inside them (strictly).
  static bool IsContained(const art::Ptr<rb::Track>& track);

private:
  /// The histograms of one track group.
  struct Group {
    TH1F *nscat = nullptr, *ndedx = nullptr, *cosscat = nullptr, *avgdedx = nullptr, *dedx = nullptr;
    void Fill(const ReMId& r) const
    {
      nscat->Fill(r.NScatters());
      for (unsigned int i = 0; i < r.NScatters(); ++i) cosscat->Fill(r.CosScat(i));
      avgdedx->Fill(r.AvgDedx());
      ndedx->Fill(r.NDedx());
      for (unsigned int i = 0; i < r.NDedx(); ++i) dedx->Fill(r.Dedx(i));
    }
  };

  std::string fSliceLabel, fTrackLabel, fPidLabel;
  TH1F *fpid = nullptr, *fpidnc = nullptr, *fpidcc = nullptr, *fpidcccut = nullptr;
  TH1F *fpidnchigh = nullptr, *fpidcchigh = nullptr, *fpidhigh = nullptr, *fpidmu = nullptr, *fpidmucont = nullptr;
  TH1F *fbestcc = nullptr, *fbestnc = nullptr;
  /// The event's entry of the target histograms: CC (types 0-3) and NC (5) only.
  void FillTarget(int type, double best) const
  {
    if (type <= 3) fbestcc->Fill(best);
    else if (type == 5) fbestnc->Fill(best);
  }
  Group fAll, fHigh, fMu, fMuCont;
};

namespace {
TH1F* Family(const std::string& family, const std::string& name)
{
  art::ServiceHandle<art::TFileService> tfs;
  if (family == "pid") return tfs->make<TH1F>(name.c_str(), ";pid;NTracks", 95, -0.1, 1.1);
  if (family == "nscat") return tfs->make<TH1F>(name.c_str(), ";nscat;NTracks", 301, -0.5, 301);
  if (family == "ndedx") return tfs->make<TH1F>(name.c_str(), ";ndedx;NTracks", 301, -0.5, 301);
  if (family == "cosscat") return tfs->make<TH1F>(name.c_str(), ";cos #theta_{scat};", 300, -1.1, 1.1);
  if (family == "avgdedx") return tfs->make<TH1F>(name.c_str(), ";average dE/dx (GeV/cm);NTracks", 500, 0, 0.01);
  return tfs->make<TH1F>(name.c_str(), ";dE/dx (GeV/cm);", 500, 0, 0.01);
}
}  // namespace

void ReMIdValidate::beginJob()
{
  fpid = Family("pid", "fpid");
  fpidnc = Family("pid", "fpidnc");
  fpidcc = Family("pid", "fpidcc");
  fpidcccut = Family("pid", "fpidcccut");
  fAll = {Family("nscat", "fnscat"), Family("ndedx", "fndedx"), Family("cosscat", "fcosscat"),
          Family("avgdedx", "favgdedx"), Family("dedx", "fdedx")};
  fpidnchigh = Family("pid", "fpidnchigh");
  fpidcchigh = Family("pid", "fpidcchigh");
  fpidhigh = Family("pid", "fpidhigh");
  fHigh = {Family("nscat", "fnscathigh"), Family("ndedx", "fndedxhigh"), Family("cosscat", "fcosscathigh"),
           Family("avgdedx", "favgdedxhigh"), Family("dedx", "fdedxhigh")};
  fpidmu = Family("pid", "fpidmu");
  fMu = {Family("nscat", "fnscatmu"), Family("ndedx", "fndedxmu"), Family("cosscat", "fcosscatmu"),
         Family("avgdedx", "favgdedxmu"), Family("dedx", "fdedxmu")};
  fpidmucont = Family("pid", "fpidmucont");
  fMuCont = {Family("nscat", "fnscatmucont"), Family("ndedx", "fndedxmucont"), Family("cosscat", "fcosscatmucont"),
             Family("avgdedx", "favgdedxmucont"), Family("dedx", "fdedxmucont")};
  // Bins of 0.01 centred on the multiples of 0.01, so the kNN's fractions never sit on an edge.
  art::ServiceHandle<art::TFileService> tfs;
  fbestcc = tfs->make<TH1F>("fbestcc", ";highest pid in the best slice;Events", 201, -1.005, 1.005);
  fbestnc = tfs->make<TH1F>("fbestnc", ";highest pid in the best slice;Events", 201, -1.005, 1.005);
}

bool ReMIdValidate::IsContained(const art::Ptr<rb::Track>& track)
{
  const double xy = 750.213, zlo = 19.9156, zhi = 5945.29;
  const TVector3 a = track->Start(), b = track->Stop();
  const bool start = std::fabs(a.X()) < xy - 100 && std::fabs(a.Y()) < xy - 100 && a.Z() > zlo + 100 && a.Z() < zhi - 100;
  const bool stop = std::fabs(b.X()) < xy && std::fabs(b.Y()) < xy && b.Z() > zlo && b.Z() < zhi;
  return start && stop;
}

void ReMIdValidate::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  art::PtrVector<rb::CellHit> allHits;
  for (std::size_t i = 0; i < slices->size(); ++i) {
    slicePtrs.emplace_back(slices, i);
    for (const auto& h : (*slices)[i].AllCells()) allHits.push_back(h);
  }
  if (slicePtrs.empty()) return;
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);

  double bestEff = -1;
  int type = kNoInteraction;
  std::size_t best = 0;
  for (std::size_t i = 0; i < slicePtrs.size(); ++i) {
    const auto nus = bt->SliceToNeutrinoInteractions(slicePtrs[i]->AllCells(), allHits, false);
    if (nus.empty() || !(nus[0].efficiency > bestEff)) continue;
    bestEff = nus[0].efficiency;
    best = i;
    type = InteractionType(*nus[0].neutrinoInt, type);
  }
  const std::vector<art::Ptr<rb::Track>>& tracks = fmTracks.at(best);
  if (tracks.empty()) {
    FillTarget(type, -1);
    return;
  }
  const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPidLabel);

  std::set<int> muonSet;
  if (type <= 3)
    for (const int id : bt->GetTrackIDList()) {
      const sim::Particle* p = bt->TrackIDToParticle(id);
      if (p && (p->PdgCode() == 13 || p->PdgCode() == -13) && p->Mother() == 0) {
        muonSet.insert(id);
        break;
      }
    }

  const art::PtrVector<rb::CellHit> sliceHits = slicePtrs[best]->AllCells();
  double bestVal = -1, bestMuEff = -1;
  int bestTrack = -1, muTrack = -1;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const art::Ptr<remid::ReMId>& r = fmPID.at(i);
    if (r.isNull()) continue;
    const double v = r->Value();
    fpid->Fill(v);
    if (type > 3) fpidnc->Fill(v);
    else {
      fpidcc->Fill(v);
      const double eff = bt->HitCollectionEfficiency(muonSet, tracks[i]->AllCells(), sliceHits, geo::kXorY);
      if (eff > bestMuEff) bestMuEff = eff, muTrack = static_cast<int>(i);
    }
    fAll.Fill(*r);
    if (v > bestVal) bestVal = v, bestTrack = static_cast<int>(i);
  }
  FillTarget(type, bestVal);
  if (bestTrack < 0) return;
  const ReMId& rb = *fmPID.at(static_cast<std::size_t>(bestTrack));
  fpidhigh->Fill(rb.Value());
  (type > 3 ? fpidnchigh : fpidcchigh)->Fill(rb.Value());
  fHigh.Fill(rb);
  if (type <= 3 && muTrack >= 0) {
    const ReMId& rm = *fmPID.at(static_cast<std::size_t>(muTrack));
    fpidmu->Fill(rm.Value());
    fMu.Fill(rm);
    if (IsContained(tracks[static_cast<std::size_t>(muTrack)])) {
      fpidmucont->Fill(rm.Value());
      fMuCont.Fill(rm);
    }
    if ((IsContained(tracks[static_cast<std::size_t>(bestTrack)]) || IsContained(tracks[0])) &&
        tracks[static_cast<std::size_t>(bestTrack)]->View() == geo::kXorY && type == 0)
      fpidcccut->Fill(rb.Value());
  }
}

}  // namespace remid

DEFINE_ART_MODULE(remid::ReMIdValidate)
