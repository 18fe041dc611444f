// The drift loop's check: per front-end board, the ratio of the drift producer's ("DriftLabel")
// run-2 mean to
// its run-1 mean, for boards with at least "MinHits" kept hits in both runs. Boards of
// "GainDiblock" must be within 4 combined standard errors of "Gain" and average within 0.01 of
// it; the other boards within 4 standard errors of 1. Prints the figures; fails the job
// otherwise.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calibtest {

class DriftRatioCheck : public art::EDAnalyzer {
public:
  explicit DriftRatioCheck(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fMinHits(p.get<int>("MinHits", 200)),
        fGainDiblock(p.get<int>("GainDiblock", 2)),
        fGain(p.get<double>("Gain", 0.9)),
        fMinBoards(p.get<int>("MinBoards", 3)),
        fDriftLabel(p.get<std::string>("DriftLabel", "drift"))
  {
  }
  void analyze(const art::Event&) override {}
  void endRun(const art::Run& run) override
  {
    const auto rec = run.getValidHandle<std::vector<caldp::DriftResponse>>(art::InputTag(fDriftLabel));
    if (fRuns.size() < 2) fRuns.push_back(rec->front());
  }
  void endJob() override
  {
    if (fRuns.size() != 2) throw cet::exception("DriftRatioCheck") << "needs two runs, saw " << fRuns.size() << "\n";
    int n[2] = {0, 0}, bad = 0;
    double sum[2] = {0, 0};
    for (const auto& [key, a] : fRuns[0].ReturnMap()) {
      const auto it = fRuns[1].ReturnMap().find(key);
      if (it == fRuns[1].ReturnMap().end()) continue;
      const caldp::MeanStruct& b = it->second;
      if (a.NHits() < fMinHits || b.NHits() < fMinHits || !(a.Mean() > 0)) continue;
      const double r = b.Mean() / a.Mean();
      const double se = r * std::hypot(a.MeanErr() / a.Mean(), b.MeanErr() / b.Mean());
      const bool gained = int(daqchannelmap::DAQChannelMap::getDiBlock(unsigned(key))) == fGainDiblock;
      const double expected = gained ? fGain : 1;
      const bool ok = std::abs(r - expected) <= 4 * se;
      bad += !ok;
      ++n[gained];
      sum[gained] += r;
      std::printf("DriftRatioCheck: board %d (diblock %u): ratio %.4f +/- %.4f (%d, %d hits), expected %.2f%s\n", key,
                  daqchannelmap::DAQChannelMap::getDiBlock(unsigned(key)), r, se, a.NHits(), b.NHits(), expected,
                  ok ? "" : "  FAIL");
    }
    const double mean = n[1] ? sum[1] / n[1] : 0;
    std::printf("DriftRatioCheck: %d boards of diblock %d, mean ratio %.4f (expected %.2f); %d other boards, mean %.4f\n",
                n[1], fGainDiblock, mean, fGain, n[0], n[0] ? sum[0] / n[0] : 0.0);
    if (bad > 0 || n[1] < fMinBoards || n[0] < fMinBoards || std::abs(mean - fGain) > 0.01)
      throw cet::exception("DriftRatioCheck") << bad << " boards off; " << n[1] << " gained and " << n[0]
                                              << " other boards with enough hits; mean ratio " << mean << "\n";
  }

private:
  int fMinHits, fGainDiblock;
  double fGain;
  int fMinBoards;
  std::string fDriftLabel;
  std::vector<caldp::DriftResponse> fRuns;
};

}  // namespace calibtest

DEFINE_ART_MODULE(calibtest::DriftRatioCheck)
