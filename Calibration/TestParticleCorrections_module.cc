// calib::TestParticleCorrections: on simulated events, per non-noise slice, the calibrated energy
// by the type of the particle that made most of the slice, scaled by fixed factors ("_pre") and
// also by the correction of that type's curve at the slice's readout threshold; and per hit the
// ratio of calibrated to true deposited energy. The curves come from "pcorr_curves.root" in the
// working directory.
#include <memory>
#include <string>
#include <vector>

#include "Calibration/PCorrCurves.h"
#include "Calibrator/Calibrator.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHit.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1D.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class TestParticleCorrections : public art::EDAnalyzer {
public:
  explicit TestParticleCorrections(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }
  void analyze(const art::Event& evt) override;
  void beginJob() override;
  void reconfigure(const fhicl::ParameterSet&) {}

  static constexpr double hack = 1.8870967741935485;  ///< 117/62, on every calibrated energy
  static constexpr double dead = 1.3061014859960283;  ///< on corrected slice energies

private:
  TH1 *fE = nullptr, *fMu = nullptr, *fProt = nullptr, *fPi = nullptr;
  TH1 *fEPre = nullptr, *fMuPre = nullptr, *fProtPre = nullptr, *fPiPre = nullptr;
  TH1* fCell = nullptr;
  std::unique_ptr<TFile> fCurveFile;  ///< held open for the job
  std::vector<std::unique_ptr<TGraph>> fCurves;  ///< the four curves read (owned: a graph read is the reader's)
  TGraph *fGE = nullptr, *fGMu = nullptr, *fGProt = nullptr, *fGPi = nullptr;
};

void TestParticleCorrections::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  const auto book = [&](const char* name, const char* title, int colour) {
    TH1* h = tfs->make<TH1D>(name, title, 400, 0, 4);
    h->SetLineColor(colour);
    return h;
  };
  const char* eTitle = "True e^{#pm};Energy estimate (GeV);Slices";
  const char* muTitle = "True #mu^{#pm};Energy estimate (GeV);Slices";
  const char* pTitle = "True p;Energy estimate (GeV);Slices";
  const char* piTitle = "True #pi^{#pm};Energy estimate (GeV);Slices";
  fE = book("e", eTitle, 632);
  fMu = book("mu", muTitle, 600);
  fProt = book("prot", pTitle, 1);
  fPi = book("pi", piTitle, 616);
  fEPre = book("e_pre", eTitle, 632);
  fMuPre = book("mu_pre", muTitle, 600);
  fProtPre = book("prot_pre", pTitle, 1);
  fPiPre = book("pi_pre", piTitle, 616);
  fCell = tfs->make<TH1D>("cell", ";Cell reco/true", 100, 0, 2);

  const std::string file = "pcorr_curves.root";
  fCurveFile.reset(TFile::Open(file.c_str()));
  if (!fCurveFile || fCurveFile->IsZombie())
    throw cet::exception("FileNotOpen") << "TestParticleCorrections: cannot open the correction curves \"" << file
                                        << "\" in the working directory (curves \"e\", \"mu\", \"p\", \"pi\")\n";
  const auto curve = [&](const char* name) {
    auto* g = dynamic_cast<TGraph*>(fCurveFile->Get(name));
    if (!g) {
      throw cet::exception("FileNotOpen") << "TestParticleCorrections: \"" << file << "\" has no curve \"" << name
                                          << "\" (a TGraph)\n";
    }
    fCurves.emplace_back(g);
    return g;
  };
  fGE = curve("e");
  fGMu = curve("mu");
  fGProt = curve("p");
  fGPi = curve("pi");
}

void TestParticleCorrections::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
  const auto& slices = *evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
  for (const rb::Cluster& slice : slices) {
    if (slice.IsNoise()) continue;
    for (unsigned i = 0; i < slice.NCell(); ++i) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(i);
      // A noise hit (slices may hold some) has no true deposit to compare with, nor has a hit
      // whose deposits carry no energy: no ratio (reco / 0 is inf or NaN).
      if (bt->IsNoise(hit)) continue;
      double truth = 0;
      for (const sim::FLSHit& fls : bt->HitToFLSHit(hit)) truth += fls.GetEdep();
      if (!(truth > 0)) continue;
      const rb::RecoHit rh = slice.RecoHit(hit);
      const double reco = (rh.IsCalibrated() ? rh.GeV() : 0) * hack;  // an uncalibrated hit counts 0
      fCell->Fill(reco / truth);
    }
    const double est = slice.TotalGeV();
    const std::vector<const sim::Particle*> particles = bt->HitsToParticle(slice.AllCells());
    if (particles.empty()) continue;
    const sim::Particle& lead = *particles.front();

    // The readout threshold: a hit of ADC 25 in the slice's first plane and first X-view cell
    // (cell 0 for a slice without X-view hits; a threshold that does not calibrate is 0).
    rb::CellHit probe;
    probe.SetPlane(static_cast<unsigned short>(slice.MinPlane()));
    probe.SetCell(static_cast<unsigned short>(slice.NXCell() > 0 ? slice.MinCell(geo::kX) : 0));
    probe.SetADC(0, 25);
    probe.SetMC();
    probe.SetPE(float(cal.GetPE(probe)));
    const rb::RecoHit probeReco = cal.MakeRecoHit(probe, slice.MeanX(rb::kByEnergy));
    const double thresh = probeReco.IsCalibrated() ? 1000 * probeReco.GeV() : 0;

    TGraph* g = nullptr;
    TH1 *h = nullptr, *pre = nullptr;
    switch (lead.PdgCode()) {
    case 11: case -11: g = fGE, h = fE, pre = fEPre; break;
    case 13: case -13: g = fGMu, h = fMu, pre = fMuPre; break;
    case 2212: g = fGProt, h = fProt, pre = fProtPre; break;
    case 211: case -211: g = fGPi, h = fPi, pre = fPiPre; break;
    default: continue;
    }
    h->Fill(corr(g, thresh) * est * dead * hack);
    pre->Fill(est * hack);
  }
}

}  // namespace calib

DEFINE_ART_MODULE(calib::TestParticleCorrections)
