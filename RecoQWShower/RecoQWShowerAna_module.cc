// Study tree of the shower builder's records: one "fShower" entry per record (label
// "recoqwshower"), and the good protons on target of every subrun. Branches without a source in
// the records stay 0; the ten-slot per-hypothesis branches hold hypotheses 0..9.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "RecoQWShower/QWShower.h"
#include "SummaryData/POTSum.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshower {

class RecoQWShowerAna : public art::EDAnalyzer {
public:
  explicit RecoQWShowerAna(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) { reconfigure(pset); }
  void reconfigure(const fhicl::ParameterSet& pset) { fPotLabel = pset.get<std::string>("PotLabel"); }
  void beginJob() override;
  void beginSubRun(const art::SubRun& sr) override;
  void analyze(const art::Event& evt) override;

private:
  template <class T>
  void Add(const char* name, T* address, int n, char type)
  {
    const std::string leaf = n > 1 ? std::string(name) + "[" + std::to_string(n) + "]/" + type : std::string(name) + "/" + type;
    fShower->Branch(name, static_cast<void*>(address), leaf.c_str(), 32000);
  }

  std::string fPotLabel;
  TTree* fShower = nullptr;
  double m_showerRun = 0, m_showerSubRun = 0, m_showerEvent = 0;
  int m_showerTrueNuCCNC = 0, m_showerTrueNuMode = 0, m_showerTrueNuPdg = 0;
  double m_showerTrueNuEnergy = 0;
  int m_showerTrueNuIsFid = 0;
  double m_showerTrueNuP4[4] = {}, m_showerTrueNuVtx[3] = {}, m_showerEvtTrueEnergy[20] = {};
  int m_showerEvtTruePdg[20] = {};
  double m_showerId = 0, m_showerNPlane = 0, m_showerNTrk = 0, m_showerNXcell = 0, m_showerNYcell = 0;
  double m_showerDir[3] = {}, m_showerStart[3] = {}, m_showerStop[3] = {};
  double m_showerADC = 0, m_showerEnergy0 = 0, m_showerEnergy = 0, m_showerNCell = 0, m_showerRadius = 0;
  double m_showerGap = 0, m_showerIsFid = 0, m_showerNMIPPlane = 0, m_showerContStartPlane = 0, m_showerRminmax = 0;
  double m_showerPlaneEnergy[200] = {}, m_showerPlaneDedx[200] = {}, m_showerPlaneDeltaDedx[200] = {};
  double m_showerDedxChisq[10] = {}, m_showerRadiusChisq[10] = {}, m_showerDedxNdof[10] = {};
  double m_showerDedxProb[10] = {}, m_showerTransDedxProb[10] = {}, m_showerDedxLLL[10] = {};
  double m_showerDedxLLL1[10] = {}, m_showerDedxLLL2[10] = {}, m_showerDedxLLL3[10] = {}, m_showerDedxLLL4[10] = {},
         m_showerDedxLLL5[10] = {}, m_showerDedxLLL6[10] = {}, m_showerDedxLLT[10] = {};
  double m_showerPlaneRadius[200] = {};
  double m_showerPlaneDedxprobE[200] = {}, m_showerPlaneDedxprobG[200] = {}, m_showerPlaneDedxprobMu[200] = {},
         m_showerPlaneDedxprobPi0[200] = {};
  double m_showerTransCellDedx[20] = {}, m_showerTransCellProbE[20] = {}, m_showerTransCellProbPi0[20] = {};
  double m_showerTrueDang = 0, m_showerTruePdg = 0, m_showerTrueMother = 0;
  double m_showerTrueVtx[3] = {}, m_showerTrueP4[4] = {}, m_showerTruePartHit[10] = {}, m_showerTruePartEnergy[10] = {};
  double m_showerEnergySvc = 0;
};

void RecoQWShowerAna::beginJob()
{
  std::cout << "RecoQWShowerAna::beginJob()" << std::endl;
  art::ServiceHandle<art::TFileService> tfs;
  fShower = tfs->make<TTree>("fShower", "fShower");
  Add("showerRun", &m_showerRun, 1, 'D');
  Add("showerSubRun", &m_showerSubRun, 1, 'D');
  Add("showerEvent", &m_showerEvent, 1, 'D');
  Add("showerTrueNuCCNC", &m_showerTrueNuCCNC, 1, 'I');
  Add("showerTrueNuMode", &m_showerTrueNuMode, 1, 'I');
  Add("showerTrueNuPdg", &m_showerTrueNuPdg, 1, 'I');
  Add("showerTrueNuEnergy", &m_showerTrueNuEnergy, 1, 'D');
  Add("showerTrueNuIsFid", &m_showerTrueNuIsFid, 1, 'I');
  Add("showerTrueNuP4", m_showerTrueNuP4, 4, 'D');
  Add("showerTrueNuVtx", m_showerTrueNuVtx, 3, 'D');
  Add("showerEvtTrueEnergy", m_showerEvtTrueEnergy, 20, 'D');
  Add("showerEvtTruePdg", m_showerEvtTruePdg, 20, 'I');
  Add("showerId", &m_showerId, 1, 'D');
  Add("showerNPlane", &m_showerNPlane, 1, 'D');
  Add("showerNTrk", &m_showerNTrk, 1, 'D');
  Add("showerNXcell", &m_showerNXcell, 1, 'D');
  Add("showerNYcell", &m_showerNYcell, 1, 'D');
  Add("showerDir", m_showerDir, 3, 'D');
  Add("showerStart", m_showerStart, 3, 'D');
  Add("showerStop", m_showerStop, 3, 'D');
  Add("showerADC", &m_showerADC, 1, 'D');
  Add("showerEnergy0", &m_showerEnergy0, 1, 'D');
  Add("showerEnergy", &m_showerEnergy, 1, 'D');
  Add("showerNCell", &m_showerNCell, 1, 'D');
  Add("showerRadius", &m_showerRadius, 1, 'D');
  Add("showerGap", &m_showerGap, 1, 'D');
  Add("showerIsFid", &m_showerIsFid, 1, 'D');
  Add("showerNMIPPlane", &m_showerNMIPPlane, 1, 'D');
  Add("showerContStartPlane", &m_showerContStartPlane, 1, 'D');
  Add("showerRminmax", &m_showerRminmax, 1, 'D');
  Add("showerPlaneEnergy", m_showerPlaneEnergy, 200, 'D');
  Add("showerPlaneDedx", m_showerPlaneDedx, 200, 'D');
  Add("showerDeltaPlaneDedx", m_showerPlaneDeltaDedx, 200, 'D');
  Add("showerDedxChisq", m_showerDedxChisq, 10, 'D');
  Add("showerRadiusChisq", m_showerRadiusChisq, 10, 'D');
  Add("showerDedxNdof", m_showerDedxNdof, 10, 'D');
  Add("showerDedxProb", m_showerDedxProb, 10, 'D');
  Add("showerTransDedxProb", m_showerTransDedxProb, 10, 'D');
  Add("showerDedxLLL", m_showerDedxLLL, 10, 'D');
  Add("showerDedxLLL1", m_showerDedxLLL1, 10, 'D');
  Add("showerDedxLLL2", m_showerDedxLLL2, 10, 'D');
  Add("showerDedxLLL3", m_showerDedxLLL3, 10, 'D');
  Add("showerDedxLLL4", m_showerDedxLLL4, 10, 'D');
  Add("showerDedxLLL5", m_showerDedxLLL5, 10, 'D');
  Add("showerDedxLLL6", m_showerDedxLLL6, 10, 'D');
  Add("showerDedxLLT", m_showerDedxLLT, 10, 'D');
  Add("showerPlaneRadius", m_showerPlaneRadius, 200, 'D');
  Add("showerPlaneDedxprobE", m_showerPlaneDedxprobE, 200, 'D');
  Add("showerPlaneDedxprobG", m_showerPlaneDedxprobG, 200, 'D');
  Add("showerPlaneDedxprobMu", m_showerPlaneDedxprobMu, 200, 'D');
  Add("showerPlaneDedxprobPi0", m_showerPlaneDedxprobPi0, 200, 'D');
  Add("showerTransCellDedx", m_showerTransCellDedx, 20, 'D');
  Add("showerTransCellProbE", m_showerTransCellProbE, 20, 'D');
  Add("showerTransCellProbPi0", m_showerTransCellProbPi0, 20, 'D');
  Add("showerTrueDang", &m_showerTrueDang, 1, 'D');
  Add("showerTruePdg", &m_showerTruePdg, 1, 'D');
  Add("showerTrueMother", &m_showerTrueMother, 1, 'D');
  Add("showerTrueVtx", m_showerTrueVtx, 3, 'D');
  Add("showerTrueP4", m_showerTrueP4, 4, 'D');
  Add("showerTruePartHit", m_showerTruePartHit, 10, 'D');
  Add("showerTruePartEnergy", m_showerTruePartEnergy, 10, 'D');
}

void RecoQWShowerAna::beginSubRun(const art::SubRun& sr)
{
  const sumdata::POTSum& pot = *sr.getValidHandle<sumdata::POTSum>(fPotLabel);
  std::cout << "pot = " << pot.totgoodpot << std::endl;
}

void RecoQWShowerAna::analyze(const art::Event& evt)
{
  // The label is fixed: studies elsewhere read the builder under the same name.
  const auto showers = evt.getValidHandle<std::vector<QWShower>>("recoqwshower");
  for (std::size_t i = 0; i < showers->size(); ++i) {
    const QWShower& s = (*showers)[i];
    m_showerRun = evt.run();
    m_showerSubRun = evt.subRun();
    m_showerEvent = evt.event();
    m_showerId = double(i);
    m_showerNTrk = double(showers->size());
    m_showerNPlane = s.NCell() > 0 ? s.ExtentPlane() : 0;
    for (int k = 0; k < 3; ++k) {
      m_showerDir[k] = s.Dir()[k];
      m_showerStart[k] = s.Start()[k];
      m_showerStop[k] = s.Stop()[k];
    }
    m_showerADC = s.TotalADC();
    m_showerEnergy0 = s.DepositEnergy();
    m_showerEnergy = s.Energy();
    m_showerNCell = s.NCell();
    m_showerRadius = s.Energy() > 0.001 ? s.Radius() / s.Energy() : s.Radius();
    m_showerIsFid = s.IsFiducial() ? 1 : 0;
    m_showerNMIPPlane = s.NMIPPlane();
    for (int h = 0; h < 10; ++h) {
      m_showerDedxNdof[h] = m_showerNPlane;
      m_showerDedxProb[h] = s.DedxLongLL(h);
      m_showerTransDedxProb[h] = s.DedxTransLL(h);
      m_showerDedxLLL[h] = s.DedxLongLL(h);
      m_showerDedxLLT[h] = s.DedxTransLL(h);
    }
    fShower->Fill();
  }
}

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::RecoQWShowerAna)
