// Absolute energy scale (MEU): sums the four per-run muon response histograms of "muondedx" over
// the job, projects the window 100-220 cm from the stop of each onto the response axis, and
// fits the peaks at the end of the job (the same fit as the scale writer, calib::fitMEU).
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "Calibration/func/MEUFit.h"
#include "TH1D.h"
#include "TH2D.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class AbsCalib : public art::EDAnalyzer {
public:
  explicit AbsCalib(const fhicl::ParameterSet& pset);
  void analyze(const art::Event&) override {}
  void beginJob() override;
  void beginRun(const art::Run&) override {}
  void endRun(const art::Run& run) override;
  void endJob() override;

  double fitMEU(TH1* projection, double& error, bool isTrue) const { return calib::fitMEU(projection, error, isTrue); }

private:
  double fWindowStart = 100;   ///< cm from the stop
  double fWindowLength = 100;  ///< cm
  double fMEU = 0, fMEU_minus = 0, fMEU_plus = 0, fMEU_true = 0;
  double fMEU_error = 0, fMEU_error_minus = 0, fMEU_error_plus = 0, fMEU_error_true = 0;
  TH2D* fdEdx[4] = {};    ///< nominal, minus, plus, true
  TH1D* fWindow[4] = {};  ///< their window projections
};

namespace {
const char* const kInstances[4] = {"dEdx", "dEdxMinus", "dEdxPlus", "dEdxTrue"};
}

AbsCalib::AbsCalib(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) {}

void AbsCalib::beginJob()
{
  const art::ServiceHandle<art::TFileService> tfs;
  const char* names[4] = {"dEdx", "dEdx_minus", "dEdx_plus", "dEdx_true"};
  const char* windows[4] = {"window", "window_minus", "window_plus", "window_true"};
  for (int k = 0; k < 4; ++k) {
    const double ymax = k == 3 ? 5 : 200;
    fdEdx[k] = tfs->make<TH2D>(names[k], "; ; ;", 50, 0, 500, 200, 0, ymax);
    fWindow[k] = tfs->make<TH1D>(windows[k], windows[k], 200, 0, ymax);
  }
}

void AbsCalib::endRun(const art::Run& run)
{
  const TH2D* in[4];
  for (int k = 0; k < 4; ++k) in[k] = &*run.getValidHandle<TH2D>(art::InputTag("muondedx", kInstances[k]));
  const int nx = fdEdx[0]->GetNbinsX(), ny = fdEdx[0]->GetNbinsY();
  for (int k = 0; k < 4; ++k)
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) fdEdx[k]->SetBinContent(i, j, fdEdx[k]->GetBinContent(i, j) + in[k]->GetBinContent(i, j));
  const int startBin = fdEdx[0]->GetXaxis()->FindBin(fWindowStart);
  const int endBin = fdEdx[0]->GetXaxis()->FindBin(fWindowStart + fWindowLength) + 1;
  for (int k = 0; k < 4; ++k) {
    // A name of its own: a projection named like the module's window would reuse and reset it.
    const std::unique_ptr<TH1D> proj(in[k]->ProjectionY((std::string(fWindow[k]->GetName()) + "_run").c_str(), startBin, endBin));
    proj->SetDirectory(nullptr);
    fWindow[k]->Add(proj.get(), 1);
  }
}

void AbsCalib::endJob()
{
  fMEU = fitMEU(fWindow[0], fMEU_error, false);
  fMEU_minus = fitMEU(fWindow[1], fMEU_error_minus, false);
  fMEU_plus = fitMEU(fWindow[2], fMEU_error_plus, false);
  fMEU_true = fitMEU(fWindow[3], fMEU_error_true, true);
  const double sys = std::max(std::abs(fMEU - fMEU_minus), std::abs(fMEU_plus - fMEU));
  std::cout << "MEU = " << fMEU << " +/-" << fMEU_error << "(stat) PECorr/cm" << " +/-" << sys << "(sys) PECorr/cm"
            << std::endl;
  std::cout << "True MEU = " << fMEU_true << " +/-" << fMEU_error_true << "(stat) MeV/cm" << std::endl;
}

}  // namespace calib

DEFINE_ART_MODULE(calib::AbsCalib)
