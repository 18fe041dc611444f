// Attenuation-fit outliers: at the end of each run, maps the channels of planes 0-703 and cells
// 0-383 whose curve (as the calibrator holds it) is missing, poorly fitted (chisq above 0.2) or
// too dim or bright at the far end (below 4.75 or above 11 PE/cm at w = -700 cm), and prints
// the readout modules holding eight or more such channels. Selects no event.
#include <iostream>
#include <set>
#include <utility>

#include "Calibration/func/ResponseAlgs.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class FindOutliers : public art::EDFilter {
public:
  explicit FindOutliers(const fhicl::ParameterSet& pset);
  bool filter(art::Event&) override { return false; }
  void beginJob() override;
  bool endSubRun(art::SubRun&) override { return false; }
  bool endRun(art::Run& run) override;
  void reconfigure(const fhicl::ParameterSet&) override {}

private:
  TH2F* fEmptyChans[2] = {};  ///< by view: X, Y
  TH2F* fBadFit[2] = {};
  TH2F* fLowPE[2] = {};
  TH2F* fHighPE[2] = {};
  TH1F* fChisq = nullptr;
  TH1F* fPE = nullptr;
};

FindOutliers::FindOutliers(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void FindOutliers::beginJob()
{
  const art::ServiceHandle<art::TFileService> tfs;
  fChisq = tfs->make<TH1F>("qual", ";Fit quality;Number of channels", 1000, 0, 1);
  fPE = tfs->make<TH1F>("pe", ";Mean PE/cm at far end;Number of channels", 1000, 0, 20);
  const char* letters[2] = {"X", "Y"};
  for (int v = 0; v < 2; ++v) {
    const auto make = [&](const char* kind) {
      return tfs->make<TH2F>(Form("%s%s", kind, letters[v]), ";Plane;Cell", 352, 0, 704, 384, 0, 384);
    };
    fEmptyChans[v] = make("empty");
    fBadFit[v] = make("badfit");
    fLowPE[v] = make("lowpe");
    fHighPE[v] = make("highpe");
  }
}

bool FindOutliers::endRun(art::Run&)
{
  const art::ServiceHandle<calib::Calibrator> cal;
  const art::ServiceHandle<geo::Geometry> geom;
  std::set<std::pair<int, int>> bad;
  for (int plane = 0; plane < 704; ++plane) {
    const int v = geom->Plane(unsigned(plane))->View() == geo::kX ? 0 : 1;  // throws BAD_PLANE_NUMBER past the last
    for (int cell = 0; cell < 384; ++cell) {
      const AttenCurve* curve = nullptr;
      double maxW = 0;
      cal->GetAttenCurve(plane, cell, true, curve, maxW);
      if (!curve || curve->chisq == -1) {
        fEmptyChans[v]->Fill(plane, cell);
        bad.insert({plane, cell});
        continue;
      }
      fChisq->Fill(curve->chisq);
      if (curve->chisq > 0.2f) {  // in float, so that a stored 0.2 is not poor
        fBadFit[v]->Fill(plane, cell);
        bad.insert({plane, cell});
      }
      const double light = curve->MeanPEPerCmAt(-700);
      fPE->Fill(light);
      if (light < 4.75) {
        fLowPE[v]->Fill(plane, cell);
        bad.insert({plane, cell});
      }
      if (light > 11) {
        fHighPE[v]->Fill(plane, cell);
        bad.insert({plane, cell});
      }
    }
  }
  PrintOutlierReport(std::cout, bad);
  return true;
}

}  // namespace calib

DEFINE_ART_MODULE(calib::FindOutliers)
