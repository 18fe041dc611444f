// Physics figures of the cosmic fixture job beyond the quality check: the robust line fit of each
// muon slice's hits (as raw digits) and the timing fit of the window tracks, against truth.
// One line per figure at the end; a figure worse than its bound ends the job with an exception.
//   SliceLabel, TrackLabel, TimingLabel; MinPlanesPerView (muons counted), MaxRLFitAngle68 (deg),
//   MinForwardFraction (tracks longer than 2 m whose forward score beats the backward one).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/Particle.h"
#include "TimingFit/TimingFitResult.h"
#include "TrackFit/RLFit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace trktest {

class CosmicFigures : public art::EDAnalyzer {
public:
  explicit CosmicFigures(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel")),
      fTrackLabel(p.get<std::string>("TrackLabel")),
      fTimingLabel(p.get<std::string>("TimingLabel")),
      fMinPlanes(p.get<unsigned int>("MinPlanesPerView")),
      fMaxRLAngle68(p.get<double>("MaxRLFitAngle68")),
      fMinForward(p.get<double>("MinForwardFraction"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
    auto timing = evt.getValidHandle<std::vector<tf::TimingFitResult>>(fTimingLabel);
    auto tassns = evt.getValidHandle<art::Assns<tf::TimingFitResult, rb::Track>>(fTimingLabel);
    // One result per track, result i with track i (also after a trip through an event file).
    if (timing->size() != tracks->size() || tassns->size() != tracks->size())
      throw cet::exception("CosmicFigures") << timing->size() << " timing fits and " << tassns->size()
                                            << " associations for " << tracks->size() << " tracks\n";
    std::map<std::size_t, std::size_t> resultOfTrack;
    for (const auto& [r, t] : *tassns) {
      if (r.key() != t.key() || t.id() != tracks.id())
        throw cet::exception("CosmicFigures") << "timing fit " << r.key() << " is associated with track " << t.key()
                                              << "\n";
      resultOfTrack[t.key()] = r.key();
    }
    const art::FindManyP<rb::Track> fmt(slices, evt, fTrackLabel);

    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise() || slice.NCell() == 0) continue;
      const art::PtrVector<rb::CellHit> hits = slice.AllCells();
      const auto ides = bt.HitsToTrackIDE(hits);
      if (ides.empty()) continue;
      const sim::Particle* mu = bt.TrackIDToParticle(ides[0].trackID);
      if (!mu || std::abs(mu->PdgCode()) != 13) continue;
      std::set<unsigned> planes[2];
      for (const auto& h : hits) planes[h->View() == geo::kY ? 1 : 0].insert(h->Plane());
      if (planes[0].size() < fMinPlanes || planes[1].size() < fMinPlanes) continue;
      const TVector3 p(mu->Px(0), mu->Py(0), mu->Pz(0));
      ++fMuons;

      std::vector<art::Ptr<rawdata::RawDigit>> digits(hits.begin(), hits.end());
      trk::RLFit fit(digits, 0, static_cast<uint32_t>(digits.size() - 1));
      fit.Fit();
      fit.AssumeDownGoing();
      const TVector3 d(fit.fX2 - fit.fX1, fit.fY2 - fit.fY1, fit.fZ2 - fit.fZ1);
      fRLAngle.push_back(Folded(d.Angle(p)));

      for (const auto& t : fmt.at(i)) {
        if ((t->Stop() - t->Start()).Mag() <= 200) continue;
        const auto r = resultOfTrack.find(t.key());
        if (r == resultOfTrack.end()) continue;
        const tf::TimingFitResult& res = (*timing)[r->second];
        ++fLongTracks;
        // The tracks run downward, as the muons do: the forward hypothesis is the true one.
        if (res.valid && res.fwdScore > res.revScore) ++fForward;
      }
    }
  }

  void endJob() override
  {
    std::vector<std::string> failed;
    std::vector<double> a = fRLAngle;
    std::sort(a.begin(), a.end());
    const double a68 = a.empty() ? 0 : a[std::min(a.size() - 1, static_cast<std::size_t>(std::ceil(0.68 * a.size())) - 1)];
    const double fwd = fLongTracks ? double(fForward) / fLongTracks : 0;
    Report("rlfit", "muon slices", fMuons, "", 0, true, failed);
    Report("rlfit", "68% quantile of the angle (deg)", a68, "<=", fMaxRLAngle68, !a.empty() && a68 <= fMaxRLAngle68,
           failed);
    Report("timing", "window tracks longer than 2 m", static_cast<double>(fLongTracks), "", 0, true, failed);
    Report("timing", "fraction with forward score above backward", fwd, ">=", fMinForward,
           fLongTracks && fwd >= fMinForward, failed);
    if (!failed.empty()) {
      cet::exception e("CosmicFigures");
      e << "figures worse than their bounds:";
      for (const auto& f : failed) e << " " << f << ";";
      throw e;
    }
  }

private:
  static double Folded(double rad)
  {
    const double deg = rad * 180 / M_PI;
    return deg > 90 ? 180 - deg : deg;
  }
  static void Report(const char* stage, const char* what, double v, const char* op, double bound, bool ok,
                     std::vector<std::string>& failed)
  {
    std::cout << "CosmicFigures: " << stage << ": " << what << " = " << v;
    if (*op) std::cout << " (bound " << op << " " << bound << ", " << (ok ? "ok" : "FAILED") << ")";
    std::cout << "\n";
    if (!ok) failed.push_back(std::string(stage) + " " + what);
  }

  std::string fSliceLabel, fTrackLabel, fTimingLabel;
  unsigned int fMinPlanes;
  double fMaxRLAngle68, fMinForward;
  unsigned long fMuons = 0, fLongTracks = 0, fForward = 0;
  std::vector<double> fRLAngle;
};

}  // namespace trktest

DEFINE_ART_MODULE(trktest::CosmicFigures)
