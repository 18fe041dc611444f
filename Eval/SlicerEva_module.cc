// zir::SlicerEva: on simulated monopole events, one "slicetree" entry per trigger slice: its TDC
// span, cell and plane ranges, hit counts, mean ADC, whether the monopole's true deposits were
// found in it, whether it covers or lies far after the monopole's time span, whether it reaches
// two edges of a configured box, and the monopole's speed.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "TTree.h"
#include "Eval/TriggerStart.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace zir {

class SlicerEva : public art::EDAnalyzer {
public:
  explicit SlicerEva(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  static constexpr double kTickNS = 15.625;
  static constexpr int kMonopolePDG = 42;

  std::string fSliceLabel, fSliceInstance;
  int fADCThr, fXMin, fXMax, fYMin, fYMax, fXDelt, fYDelt;
  // Plane edges of "through": the defaults switch both plane conditions off.
  int fPMin, fPMax, fPDelt;
  TriggerStart fTriggerStart;

  TTree* fTree = nullptr;
  float fADCMean = 0;
  uint64_t fTDCMin = 0, fTDCMax = 0;
  bool fIsMon = false, fThrough = false, fContain = false, fWayoff = false;
  int fXLo = 0, fXHi = 0, fYLo = 0, fYHi = 0, fPLo = 0, fPHi = 0, fNHits = 0, fNSh = 0, fEvent = 0;
  double fBeta = 0;
};

namespace {
int Truncated(const fhicl::ParameterSet& p, const char* key) { return static_cast<int>(p.get<double>(key)); }
int Truncated(const fhicl::ParameterSet& p, const char* key, double def)
{
  return static_cast<int>(p.get<double>(key, def));
}
}  // namespace

SlicerEva::SlicerEva(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fSliceLabel(p.get<std::string>("slice_label")),
    fSliceInstance(p.get<std::string>("slice_instance")),
    fADCThr(Truncated(p, "ADC_thr")),
    fXMin(Truncated(p, "x_min")),
    fXMax(Truncated(p, "x_max")),
    fYMin(Truncated(p, "y_min")),
    fYMax(Truncated(p, "y_max")),
    fXDelt(Truncated(p, "x_delt")),
    fYDelt(Truncated(p, "y_delt")),
    fPMin(Truncated(p, "p_min", -1e9)),
    fPMax(Truncated(p, "p_max", 1e9)),
    fPDelt(Truncated(p, "p_delt", 0)),
    fTriggerStart(p.get<std::string>("RawTriggerLabel", "daq"), "SlicerEva")
{}

void SlicerEva::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("slicetree", "hit information");
  fTree->Branch("ADC_mean", &fADCMean, "ADC_mean/F", 32000);
  fTree->Branch("TDC_min", &fTDCMin, "TDC_min/l", 32000);
  fTree->Branch("TDC_max", &fTDCMax, "TDC_max/l", 32000);
  fTree->Branch("isMon", &fIsMon, "isMon/O", 32000);
  fTree->Branch("X_min", &fXLo, "X_min/I", 32000);
  fTree->Branch("X_max", &fXHi, "X_max/I", 32000);
  fTree->Branch("Y_min", &fYLo, "Y_min/I", 32000);
  fTree->Branch("Y_max", &fYHi, "Y_max/I", 32000);
  fTree->Branch("P_min", &fPLo, "P_min/I", 32000);
  fTree->Branch("P_max", &fPHi, "P_max/I", 32000);
  fTree->Branch("N_hits", &fNHits, "N_hits/I", 32000);
  fTree->Branch("N_sh", &fNSh, "N_sh/I", 32000);
  fTree->Branch("though", &fThrough, "through/O", 32000);
  fTree->Branch("Event", &fEvent, "Event/I", 32000);
  fTree->Branch("beta", &fBeta, "beta/D", 32000);
  fTree->Branch("contain", &fContain, "contain/O", 32000);
  fTree->Branch("wayoff", &fWayoff, "wayoff/O", 32000);
}

void SlicerEva::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  std::vector<int> planes, cells;
  std::vector<double> times;
  double start = 0, end = 0;
  bool haveMonopole = false;
  fBeta = 0;
  for (const auto& [id, particle] : bt->ParticleNavigator()) {
    if (particle->PdgCode() != kMonopolePDG) continue;
    const double p = particle->P(0);
    fBeta = std::sqrt(p * p / (p * p + 1e32));
    const std::vector<sim::FLSHit> deposits = bt->ParticleToFLSHit(particle->TrackId());
    if (deposits.empty()) return;  // no entry for this event
    bool first = true;
    for (const sim::FLSHit& d : deposits) {
      if (d.GetPDG() != kMonopolePDG) continue;
      planes.push_back(d.GetPlaneID());
      cells.push_back(d.GetCellID());
      times.push_back(d.GetEntryT());
      if (first) {
        start = d.GetExitT();
        end = d.GetEntryT();
        first = false;
        haveMonopole = true;
      }
      else if (d.GetExitT() < start)
        start = d.GetExitT();
      else if (d.GetEntryT() > end)
        end = d.GetEntryT();
    }
  }
  start /= kTickNS;
  end /= kTickNS;
  fEvent = static_cast<int>(evt.event());

  // Deposit times count from the readout window; hit TDCs are absolute: compare relative times.
  const uint64_t triggerStart = fTriggerStart(evt);
  const auto relative = [&](uint64_t tdc) { return double(int64_t(tdc - triggerStart)); };

  const auto slices =
      evt.getValidHandle<std::vector<onyxddt::HitList>>(art::InputTag(fSliceLabel, fSliceInstance));
  bool found = false;
  std::size_t matched = 0;
  for (const onyxddt::HitList& slice : *slices) {
    fIsMon = false;
    fTDCMin = fTDCMax = slice.empty() ? 0 : slice.front().TDC().val;
    fPLo = fXLo = fYLo = 9999;
    fPHi = fXHi = fYHi = -99;
    fNHits = static_cast<int>(slice.size());
    fNSh = 0;
    int64_t adcSum = 0;
    for (const onyxddt::DAQHit& h : slice) {
      const uint64_t t = h.TDC().val;
      if (t < fTDCMin) fTDCMin = t;
      if (t > fTDCMax) fTDCMax = t;
      const int plane = h.Plane().val, cell = h.Cell().val;
      fPLo = std::min(fPLo, plane);
      fPHi = std::max(fPHi, plane);
      if (h.View().val == 1) {
        fXLo = std::min(fXLo, cell);
        fXHi = std::max(fXHi, cell);
      }
      else {
        fYLo = std::min(fYLo, cell);
        fYHi = std::max(fYHi, cell);
      }
      if (h.ADC().val > fADCThr) ++fNSh;
      adcSum += h.ADC().val;
      if (found) continue;
      const double ht = relative(t);
      for (std::size_t k = 0; k < planes.size(); ++k)
        if (planes[k] == plane && cells[k] == cell && ht > times[k] / kTickNS - 500 && ht < times[k] / kTickNS + 500)
          ++matched;
      if (!planes.empty() && matched > 0.9 * planes.size()) found = fIsMon = true;
    }
    fADCMean = fNHits > 0 ? float(adcSum) / float(fNHits) : 0.f;
    const double lo = slice.empty() ? 0 : relative(fTDCMin), hi = slice.empty() ? 0 : relative(fTDCMax);
    fContain = haveMonopole && lo < start + 100 && hi > end - 100;
    fWayoff = haveMonopole && lo > end + 100;
    const int edges = (fXLo < fXMin + fXDelt) + (fXMax - fXDelt < fXHi) + (fYLo < fYMin + fYDelt) +
                      (fYMax - fYDelt < fYHi) + (fPLo < fPMin + fPDelt) + (fPMax - fPDelt < fPHi);
    fThrough = edges >= 2;
    fTree->Fill();
  }
}

}  // namespace zir

DEFINE_ART_MODULE(zir::SlicerEva)
