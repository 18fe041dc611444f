// Training samples of the muon-neutrino selector: for every simulated event that passes its
// preselection, the five input variables into "fVarCC" (charged current) or "fVarNC" (neutral
// current). Events whose longest two-view track has length 0 would write infinite or undefined
// quotients: they are left out and counted at the end of the job.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "NuMuBDTSelector/VarCalc.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace numubdtsel {

class NuMuBDTSelectorTrain : public art::EDAnalyzer {
public:
  explicit NuMuBDTSelectorTrain(const fhicl::ParameterSet& pset)
    : vc(pset.get<std::string>("TrackLabel", "kalmantrackmerge"))
  {
    reconfigure(pset);
  }
  ~NuMuBDTSelectorTrain() override = default;
  void reconfigure(const fhicl::ParameterSet&) {}

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    varCC = tfs->make<TTree>("fVarCC", "variables for CC events");
    varNC = tfs->make<TTree>("fVarNC", "variables for NC events");
    for (TTree* t : {varCC, varNC}) {
      t->Branch("longestTrackLength", &fLongestTrackLength, "longestTrackLength/F", 32000);
      t->Branch("normVertexEnergy", &fNormVertexEnergy, "normVertexEnergy/F", 32000);
      t->Branch("longestTrackAvgEnergy", &fLongestTrackAvgEnergy, "longestTrackAvgEnergy/F", 32000);
      t->Branch("trackLengthRatio", &fTrackLengthRatio, "trackLengthRatio/F", 32000);
      t->Branch("totalGeV", &fTotalGeV, "totalGeV/F", 32000);
    }
  }

  void analyze(const art::Event& evt) override
  {
    auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>("generator");
    if (truths->empty()) return;
    const int ccnc = truths->front().GetNeutrino().CCNC();
    if (!vc.PassPreselectionCut(evt)) return;
    vc.SetInputVariables(evt, fLongestTrackLength, fNormVertexEnergy, fLongestTrackAvgEnergy, fTrackLengthRatio,
                         fTotalGeV);
    if (fLongestTrackLength == 0) {
      ++fZeroLength;
      return;
    }
    (ccnc != 0 ? varNC : varCC)->Fill();
  }

  void endJob() override
  {
    std::cout << "NuMuBDTSelectorTrain: " << fZeroLength
                << " preselected events with a longest two-view track of length 0 not written\n";
  }

private:
  TTree* varCC = nullptr;
  TTree* varNC = nullptr;
  VarCalc vc;
  float fLongestTrackLength = 0, fNormVertexEnergy = 0, fLongestTrackAvgEnergy = 0, fTrackLengthRatio = 0, fTotalGeV = 0;
  unsigned long fZeroLength = 0;
};

}  // namespace numubdtsel

DEFINE_ART_MODULE(numubdtsel::NuMuBDTSelectorTrain)
