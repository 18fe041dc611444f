// Hough-line check: histograms of the first three lines of every Hough result per view and, on
// simulation, the perpendicular distance of each true neutrino interaction point from them; one
// "hough" tree entry per event holding the same values as lists.
#include <cmath>
#include <string>
#include <vector>

#include "GeometryObjects/Geo.h"
#include "HoughTransform/HValidateNt.h"
#include "RecoBase/HoughResult.h"
#include "TH1F.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace hough {

class HoughValidate : public art::EDAnalyzer {
public:
  explicit HoughValidate(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) { reconfigure(pset); }
  ~HoughValidate() override { delete fNt; }

  void reconfigure(const fhicl::ParameterSet& p)
  {
    fMCLabel = p.get<std::string>("MCLabel");
    fHoughLabel = p.get<std::string>("HoughLabel");
    fIsMC = p.get<int>("IsMC");
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fNt = new HValidateNt;
    fNtTree = tfs->make<TTree>("hough", "Hough Analysis Tree");
    fNtTree->Branch("fHValidateNt", "hough::HValidateNt", &fNt, 1600, 99);
    const char* ord[3] = {"1st", "2nd", "3rd"};
    const char* v[2] = {"x", "y"};
    for (int iv = 0; iv < 2; ++iv)
      for (int k = 0; k < 3; ++k)
        fRho[iv][k] = tfs->make<TH1F>(Form("fRho%d%s", k + 1, v[iv]), Form("Rho %s line %s-view;rho [cm];count", ord[k], v[iv]),
                                      200, -400, 400);
    for (int iv = 0; iv < 2; ++iv)
      for (int k = 0; k < 3; ++k)
        fTheta[iv][k] = tfs->make<TH1F>(Form("fTheta%d%s", k + 1, v[iv]),
                                        Form("Theta %s line %s-view;theta [rad];count", ord[k], v[iv]), 40, 0, 4);
    for (int iv = 0; iv < 2; ++iv)
      fNumHL[iv] = tfs->make<TH1F>(Form("fNumHL%s", v[iv]), Form("Num HL %s-view;# of lines;count", v[iv]), 11, -0.5, 10.5);
    for (int iv = 0; iv < 2; ++iv)
      fThresh[iv] = tfs->make<TH1F>(
        Form("fThresh%s", v[iv]),
        Form("Threshold value for Hough space map (%s-view);threshold (arbitrary units);count", v[iv]), 100, 0, 5);
    for (int iv = 0; iv < 2; ++iv)
      for (int k = 0; k < 3; ++k) {
        fPeak[iv][k] = tfs->make<TH1F>(
          Form("fPeak%d%s", k + 1, v[iv]),
          Form("Peak value in Hough space map for %s line (%s-view);peak (arbitrary units);count", ord[k], v[iv]), 200, 0,
          2000);
        fPeakThresh[iv][k] = tfs->make<TH1F>(Form("fPeakThresh%d%s", k + 1, v[iv]),
                                             Form("Peak over Threshold %s line (%s-view);peak/threshold;count", ord[k], v[iv]),
                                             200, 0, 10000);
      }
    for (int iv = 0; iv < 2; ++iv)
      for (int k = 0; k < 3; ++k)
        fPerpD[iv][k] = tfs->make<TH1F>(Form("fPerpD%d%s", k + 1, v[iv]),
                                        Form("perpendicular dist from true vertex to %s line %s-view;dist [cm];count",
                                             ord[k], v[iv]),
                                        100, 0, 100);
  }

  void analyze(const art::Event& evt) override
  {
    auto hough = evt.getValidHandle<std::vector<rb::HoughResult>>(fHoughLabel);
    const std::vector<simb::MCTruth>* truths = nullptr;
    *fNt = HValidateNt();
    fNt->run = static_cast<int>(evt.run());
    fNt->subrun = static_cast<int>(evt.subRun());
    fNt->evt = static_cast<int>(evt.event());

    std::vector<double>* rho[2][3] = {{&fNt->rho1x, &fNt->rho2x, &fNt->rho3x}, {&fNt->rho1y, &fNt->rho2y, &fNt->rho3y}};
    std::vector<double>* theta[2][3] = {{&fNt->theta1x, &fNt->theta2x, &fNt->theta3x},
                                        {&fNt->theta1y, &fNt->theta2y, &fNt->theta3y}};
    std::vector<double>* peak[2][3] = {{&fNt->peak1x, &fNt->peak2x, &fNt->peak3x},
                                       {&fNt->peak1y, &fNt->peak2y, &fNt->peak3y}};
    std::vector<double>* perp[2][3] = {{&fNt->perpdist1x, &fNt->perpdist2x, &fNt->perpdist3x},
                                       {&fNt->perpdist1y, &fNt->perpdist2y, &fNt->perpdist3y}};
    std::vector<int>* numHL[2] = {&fNt->numHLX, &fNt->numHLY};
    std::vector<double>* thresh[2] = {&fNt->threshx, &fNt->threshy};

    for (const rb::HoughResult& h : *hough) {
      if (h.fPeak.empty() || (h.fView != geo::kX && h.fView != geo::kY)) continue;
      const int iv = h.fView == geo::kX ? 0 : 1;
      numHL[iv]->push_back(static_cast<int>(h.fPeak.size()));
      fNumHL[iv]->Fill(h.fPeak.size());
      fThresh[iv]->Fill(h.fPeak[0].fThr);
      thresh[iv]->push_back(h.fPeak[0].fThr);
      for (std::size_t k = 0; k < 3 && k < h.fPeak.size(); ++k) {
        const rb::HoughPeak& p = h.fPeak[k];
        fRho[iv][k]->Fill(p.fRho);
        fTheta[iv][k]->Fill(p.fTheta);
        fPeak[iv][k]->Fill(p.fH);
        fPeakThresh[iv][k]->Fill(p.fH / p.fThr);
        rho[iv][k]->push_back(p.fRho);
        theta[iv][k]->push_back(p.fTheta);
        peak[iv][k]->push_back(p.fH);
      }
    }

    if (fIsMC == 1 && !hough->empty()) {
      truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fMCLabel).product();
      for (const simb::MCTruth& t : *truths) {
        if (!t.NeutrinoSet()) continue;
        const simb::MCParticle& nu = t.GetNeutrino().Nu();
        // Neutrinos only: the antineutrino codes are skipped.
        if (nu.PdgCode() != 12 && nu.PdgCode() != 14 && nu.PdgCode() != 16) continue;
        fNt->nuX.push_back(nu.Vx(0));
        fNt->nuY.push_back(nu.Vy(0));
        fNt->nuZ.push_back(nu.Vz(0));
        fNt->nuE.push_back(nu.E(0));
        fNt->nupdg.push_back(nu.PdgCode());
        fNt->nuCCNC.push_back(t.GetNeutrino().CCNC());
        for (const rb::HoughResult& h : *hough) {
          if (h.fPeak.empty() || (h.fView != geo::kX && h.fView != geo::kY)) continue;
          const int iv = h.fView == geo::kX ? 0 : 1;
          const double v = iv == 0 ? nu.Vx(0) : nu.Vy(0);
          for (unsigned int k = 0; k < 3 && k < h.fPeak.size(); ++k) {
            double m, b;
            h.SlopeIcept(k, &m, &b);
            const double d = std::sqrt(geo::DsqrToLine(nu.Vz(0), v, 0, b, 100, 100 * m + b));
            perp[iv][k]->push_back(d);
            fPerpD[iv][k]->Fill(d);
          }
        }
      }
    }
    fNtTree->Fill();
  }

private:
  TTree* fNtTree = nullptr;
  HValidateNt* fNt = nullptr;
  std::string fMCLabel, fHoughLabel;
  int fIsMC = 0;
  TH1F* fRho[2][3]{};
  TH1F* fTheta[2][3]{};
  TH1F* fNumHL[2]{};
  TH1F* fThresh[2]{};
  TH1F* fPeak[2][3]{};
  TH1F* fPeakThresh[2][3]{};
  TH1F* fPerpD[2][3]{};
};

}  // namespace hough

DEFINE_ART_MODULE(hough::HoughValidate)
