// The response check of the simulation chain: for the crossings of MuonDeposits, per distance from
// the readout, the mean true photo-electrons (sum of the cell's photon signals) and the hit
// efficiency; for hits of at least "MinPE" true photo-electrons the median of calibrated over true
// photo-electrons and the time residuals; and the noise hits (hits in cells without light) per
// event. Prints the table at the end of the job and stops the job when the median ratio lies more
// than "MaxRatioOffset" from 1 or the median time residual exceeds "MaxTimeResidual" (ns).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "RecoBaseHit/CellHit.h"
#include "Simulation/PhotonSignal.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace rsimtest {

class ResponseCheck : public art::EDAnalyzer {
public:
  explicit ResponseCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fPhotonLabel(p.get<std::string>("PhotonLabel")),
      fHitLabel(p.get<std::string>("HitLabel")),
      fDistances(p.get<std::vector<double>>("Distances")),
      fMinPE(p.get<double>("MinPE")),
      fMaxRatioOffset(p.get<double>("MaxRatioOffset")),
      fMaxTimeResidual(p.get<double>("MaxTimeResidual")),
      fBins(fDistances.size())
  {}

  void analyze(const art::Event& evt) override
  {
    struct Light {
      int pe = 0;
      double time = 0;  // PE-weighted
      int track = 0;
    };
    std::map<std::pair<int, int>, Light> lit;
    for (const sim::PhotonSignal& s : *evt.getValidHandle<std::vector<sim::PhotonSignal>>(art::InputTag(fPhotonLabel))) {
      Light& l = lit[{s.Plane(), s.Cell()}];
      l.time += s.TimeMean() * s.NPhoton();
      l.pe += s.NPhoton();
      l.track = s.TrackId();
    }
    std::map<std::pair<int, int>, const rb::CellHit*> hits;
    for (const rb::CellHit& h : *evt.getValidHandle<std::vector<rb::CellHit>>(art::InputTag(fHitLabel))) {
      const auto key = std::make_pair(int(h.Plane()), int(h.Cell()));
      if (lit.count(key) == 0)
        ++fNoiseHits;
      else if (!hits.count(key) || h.PE() > hits[key]->PE())
        hits[key] = &h;
    }
    for (const auto& [key, l] : lit) {
      if (l.pe <= 0 || l.track < 1 || l.track > int(fBins.size())) continue;
      Bin& b = fBins[l.track - 1];
      ++b.cells;
      b.sumPE += l.pe;
      const auto found = hits.find(key);
      if (found == hits.end()) continue;
      ++b.found;
      if (l.pe >= fMinPE) {
        fRatios.push_back(found->second->PE() / l.pe);
        fResiduals.push_back(std::fabs(found->second->TNS() - l.time / l.pe));
      }
    }
    ++fEvents;
  }

  void endJob() override
  {
    std::printf("ResponseCheck: %d events, %.1f noise hits per event\n", fEvents, fEvents ? double(fNoiseHits) / fEvents : 0.);
    std::printf("ResponseCheck: distance from readout (cm)  mean true PE  hit efficiency  cells\n");
    for (std::size_t i = 0; i < fBins.size(); ++i) {
      const Bin& b = fBins[i];
      std::printf("ResponseCheck: %10.0f %18.1f %14.3f %8d\n", fDistances[i], b.cells ? b.sumPE / b.cells : 0.,
                  b.cells ? double(b.found) / b.cells : 0., b.cells);
    }
    const double ratio = Median(fRatios), residual = Median(fResiduals);
    std::printf("ResponseCheck: hits of at least %.0f PE: %zu, median calibrated/true PE %.3f, median |time residual| %.1f ns\n",
                fMinPE, fRatios.size(), ratio, residual);
    if (fRatios.empty() || !(std::fabs(ratio - 1) <= fMaxRatioOffset) || !(residual <= fMaxTimeResidual))
      throw cet::exception("ResponseCheck") << "the chain disagrees: median calibrated/true PE " << ratio
                                            << ", median time residual " << residual << " ns";
    std::printf("ResponseCheck: chain agrees\n");
  }

private:
  static double Median(std::vector<double> v)
  {
    if (v.empty()) return NAN;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  }
  struct Bin {
    int cells = 0, found = 0;
    double sumPE = 0;
  };
  std::string fPhotonLabel, fHitLabel;
  std::vector<double> fDistances;
  double fMinPE, fMaxRatioOffset, fMaxTimeResidual;
  std::vector<Bin> fBins;
  std::vector<double> fRatios, fResiduals;
  int fEvents = 0;
  long fNoiseHits = 0;
};

}  // namespace rsimtest

DEFINE_ART_MODULE(rsimtest::ResponseCheck)
