// The hit-efficiency figure of the fixture loop: the cells the efficiency study counts
// (calib::EfficiencyCellsOfTrack, the module's own selection) in 32 bins of W over [-800, 800]
// cm; per bin the observed hits / cells against the Poisson prediction, the mean over the bin's
// cells of P(N >= "ThresholdPE") for the cell's true mean PE (the sum of its photon signals'
// Poisson means). Bins with at least "MinCells" cells must agree within 4 binomial standard
// errors sqrt(p (1 - p) / n). Prints the table; fails the job otherwise.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Calibration/func/EfficiencyCells.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "RecoBase/Track.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calibtest {

class EfficiencyFigureCheck : public art::EDAnalyzer {
public:
  explicit EfficiencyFigureCheck(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fThreshold(p.get<int>("ThresholdPE", 10)),
        fMinCells(p.get<long>("MinCells", 500)),
        fMinBins(p.get<int>("MinBins", 10))
  {
    fCuts.nTrkHits = p.get<double>("NTrkHits");
    fCuts.nPlanes = p.get<double>("NPlanes");
    fCuts.dEdge = p.get<double>("DEdge");
  }
  void beginRun(const art::Run&) override
  {
    const art::ServiceHandle<geo::Geometry> geom;
    fCuts.planeMax = geom->NPlanes() - 1;
    double fd = 0, bd = 0, fu = 0, bu = 0;
    if (art::ServiceHandle<geo::LiveGeometry>()->InstrumentedDetEnds(fd, bd, fu, bu) >= 1) {
      fCuts.zMin = fd;
      fCuts.zMax = bd;
    }
  }
  void analyze(const art::Event& evt) override
  {
    std::map<std::pair<unsigned, unsigned>, double> lambda;
    for (const sim::PhotonSignal& s : *evt.getValidHandle<std::vector<sim::PhotonSignal>>("photrans"))
      lambda[{s.Plane(), s.Cell()}] += s.PoissonLambda();
    const art::ServiceHandle<geo::Geometry> geom;
    std::vector<calib::EfficiencyCell> cells;
    long degenerate = 0;
    for (const rb::Track& t : *evt.getValidHandle<std::vector<rb::Track>>("cosmictrack")) {
      if (!calib::EfficiencyCellsOfTrack(*geom, t, fCuts, cells, degenerate)) continue;
      for (const calib::EfficiencyCell& c : cells) {
        const int bin = int(std::floor((c.w + 800) / 50));
        if (bin < 0 || bin >= 32) continue;
        const auto it = lambda.find({c.plane, c.cell});
        fN[bin] += 1;
        fHits[bin] += c.hit;
        fPred[bin] += PAtLeast(it == lambda.end() ? 0 : it->second);
      }
    }
  }
  void endJob() override
  {
    int used = 0, bad = 0;
    for (int b = 0; b < 32; ++b) {
      if (fN[b] < fMinCells) continue;
      ++used;
      const double obs = fHits[b] / fN[b], pred = fPred[b] / fN[b];
      const double se = std::sqrt(pred * (1 - pred) / fN[b]);
      const bool ok = std::abs(obs - pred) <= 4 * se + 1e-12;
      bad += !ok;
      std::printf("EfficiencyFigureCheck: W %5.0f to %5.0f cm: %8.0f cells, efficiency %.4f, Poisson %.4f, %+.1f s.e.%s\n",
                  -800.0 + 50 * b, -750.0 + 50 * b, fN[b], obs, pred, se > 0 ? (obs - pred) / se : 0.0,
                  ok ? "" : "  FAIL");
    }
    if (bad || used < fMinBins)
      throw cet::exception("EfficiencyFigureCheck") << bad << " bins off, " << used << " bins with enough cells\n";
  }

private:
  // P(N >= threshold) for N ~ Poisson(l).
  double PAtLeast(double l) const
  {
    if (l <= 0) return 0;
    double term = std::exp(-l), below = 0;
    for (int k = 0; k < fThreshold; ++k) {
      below += term;
      term *= l / (k + 1);
    }
    return std::max(0.0, 1 - below);
  }

  calib::EfficiencyCuts fCuts;
  int fThreshold;
  long fMinCells;
  int fMinBins;
  double fN[32] = {}, fHits[32] = {}, fPred[32] = {};
};

}  // namespace calibtest

DEFINE_ART_MODULE(calibtest::EfficiencyFigureCheck)
