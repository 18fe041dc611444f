// The electron-neutrino selection against truth, one tree entry per non-noise slice: the slice's
// class from its favourite interaction (the true interaction giving most of its hits), whether it
// passed the preselection and was kept by the cosmic veto, and its two variable-score outputs.
// The program nue_selection_report turns the trees of the samples into the cut flow and figures.
//
// Classes: 0 electron-neutrino CC with the true vertex inside the fiducial box, 1 muon-neutrino
// CC, 2 neutral current, 3 cosmic ray, -1 anything else (electron-neutrino CC outside the box,
// tau-neutrino CC, slices without a matched interaction).
#include <cmath>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "Preselection/Veto.h"
#include "RecVarPID/RVP.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/PID.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace presel {

class NueSelectionVal : public art::EDAnalyzer {
public:
  explicit NueSelectionVal(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fHitLabel(p.get<std::string>("CellHitLabel")), fSlicerLabel(p.get<std::string>("SlicerLabel")),
      fPreselLabel(p.get<std::string>("PreselLabel")), fVetoLabel(p.get<std::string>("VetoLabel")),
      fRvpLabel(p.get<std::string>("RvpLabel")), fFiducial(p.get<std::vector<double>>("FiducialBox"))
  {
    if (fFiducial.size() != 6)
      throw cet::exception("Configuration") << "NueSelectionVal: \"FiducialBox\" takes six numbers "
                                               "(xmin, xmax, ymin, ymax, zmin, zmax in cm), not "
                                            << fFiducial.size() << "\n";
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTree = tfs->make<TTree>("slices", "electron-neutrino selection per slice");
    fTree->Branch("run", &fRun, "run/I");
    fTree->Branch("event", &fEvent, "event/I");
    fTree->Branch("slice", &fSlice, "slice/I");
    fTree->Branch("cls", &fClass, "cls/I");
    fTree->Branch("purity", &fPurity, "purity/F");
    fTree->Branch("ncell", &fNCell, "ncell/I");
    fTree->Branch("presel", &fPresel, "presel/I");
    fTree->Branch("veto", &fVeto, "veto/I");
    fTree->Branch("rvp", &fRvp, "rvp/F");
    fTree->Branch("rvp12", &fRvp12, "rvp12/F");
    // What the preselection cuts on, as the variable-score record measures it (-1 without one).
    fTree->Branch("recoE", &fRecoE, "recoE/F");
    fTree->Branch("longTr", &fLongTr, "longTr/F");
    fTree->Branch("mipFrac", &fMipFrac, "mipFrac/F");
    // The slice's calorimetric energy (GeV), the figure the preselection's energy window reads: a
    // run with that window open gives the flow of any window (nue_selection_report --energy-window).
    fTree->Branch("calE", &fCalE, "calE/F");
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    art::PtrVector<rb::CellHit> allHits;
    for (std::size_t i = 0; i < hits->size(); ++i) allHits.push_back(art::Ptr<rb::CellHit>(hits, i));
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel(fSlicerLabel, slices);
    if (!slices.isValid())
      throw cet::exception("NueSelectionVal") << "no slices under \"" << fSlicerLabel << "\" in " << evt.id() << "\n";
    const art::FindManyP<rb::PID> pid(slices, evt, fPreselLabel);
    const art::FindManyP<Veto> veto(slices, evt, fVetoLabel);
    const art::FindManyP<rvp::RVP> rvps(slices, evt, fRvpLabel);
    fRun = int(evt.run());
    fEvent = int(evt.event());
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise() || slice.NCell() == 0) continue;
      fSlice = int(i);
      fNCell = int(slice.NCell());
      fCalE = float(slice.CalorimetricEnergy());
      const auto matches = bt->SliceToMCTruth(art::Ptr<rb::Cluster>(slices, i), allHits, true);
      fClass = -1;
      fPurity = 0;
      if (!matches.empty() && !matches.front().neutrinoInt.isNull()) {
        fPurity = float(matches.front().purity);
        fClass = Classify(*matches.front().neutrinoInt);
      }
      fPresel = 0;
      for (const auto& p : pid.at(i)) fPresel |= p->Value() == 1;
      fVeto = 0;
      for (const auto& v : veto.at(i)) fVeto |= v->Keep() ? 1 : 0;
      fRvp = fRvp12 = fRecoE = fLongTr = fMipFrac = -1;
      if (!rvps.at(i).empty()) {
        const rvp::RVP& r = *rvps.at(i).front();
        fRvp = r.Value();
        fRvp12 = r.RVP12();
        fRecoE = r.RecoE();
        fLongTr = r.LongTr();
        fMipFrac = r.MipFrac();
      }
      fTree->Fill();
    }
  }

private:
  int Classify(const simb::MCTruth& truth) const
  {
    if (truth.Origin() == simb::kCosmicRay) return 3;
    if (!truth.NeutrinoSet()) return -1;
    const simb::MCNeutrino& nu = truth.GetNeutrino();
    if (nu.CCNC() == simb::kNC) return 2;
    const int pdg = std::abs(nu.Nu().PdgCode());
    if (pdg == 14) return 1;
    if (pdg != 12) return -1;
    const double x = nu.Nu().Vx(), y = nu.Nu().Vy(), z = nu.Nu().Vz();
    const bool inside = x > fFiducial[0] && x < fFiducial[1] && y > fFiducial[2] && y < fFiducial[3] &&
                        z > fFiducial[4] && z < fFiducial[5];
    return inside ? 0 : -1;
  }

  std::string fHitLabel, fSlicerLabel, fPreselLabel, fVetoLabel, fRvpLabel;
  std::vector<double> fFiducial;
  TTree* fTree = nullptr;
  int fRun = 0, fEvent = 0, fSlice = 0, fClass = -1, fNCell = 0, fPresel = 0, fVeto = 0;
  float fPurity = 0, fRvp = -1, fRvp12 = -1, fRecoE = -1, fLongTr = -1, fMipFrac = -1, fCalE = 0;
};

}  // namespace presel

DEFINE_ART_MODULE(presel::NueSelectionVal)
