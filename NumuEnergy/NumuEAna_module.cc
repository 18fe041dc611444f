// Energy validation: histograms of every energy record, and of the reconstructed energies against
// the true neutrino energy for slices well matched to a contained muon-neutrino charged-current
// interaction whose muon was tracked. Simulated events only.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "NumuEnergy/NumuE.h"
#include "NumuEnergy/func/EnergyTruthMatch.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TH1F.h"
#include "TH2F.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace numue {

// The framework's call order carries the state: beginJob creates the histograms, beginRun sets the
// detector flags and the track length limit, and analyze relies on both. The histogram pointers
// have no initial value, so nothing may be filled before beginJob has run.
class NumuEAna : public art::EDAnalyzer {
public:
  explicit NumuEAna(const fhicl::ParameterSet& pset) { reconfigure(pset); }
  // Each label is read without a default, so a configuration lacking one of them throws here,
  // while the module is being constructed, and not at the first event.
  void reconfigure(const fhicl::ParameterSet& pset)
  {
    fHitModuleLabel = pset.get<std::string>("HitModuleLabel");
    fTrackModuleLabel = pset.get<std::string>("TrackModuleLabel");
    fSlicerModuleLabel = pset.get<std::string>("SlicerModuleLabel");
    fEnergyModuleLabel = pset.get<std::string>("EnergyModuleLabel");
    fPIDModuleLabel = pset.get<std::string>("PIDModuleLabel");
  }
  void beginJob() override;
  void beginRun(const art::Run&) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    // The diagonal of the detector box, the longest straight path inside it, handed to the truth
    // matching as its length limit. The half sizes are doubled first: half-width 2, half-height 3
    // and length 12 give sqrt(16 + 36 + 144) = 14.
    fMaxTrkLen = util::pythag(2 * geom->DetHalfWidth(), 2 * geom->DetHalfHeight(), geom->DetLength());
    // Both flags are set anew for each run. For any other detector both end up false, which
    // analyze takes as the sign to skip the event.
    fND = geom->DetId() == onyxdaq::cnv::kNEARDET;
    fFD = geom->DetId() == onyxdaq::cnv::kFARDET;
  }
  void analyze(const art::Event& evt) override;

private:
  std::string fHitModuleLabel, fTrackModuleLabel, fSlicerModuleLabel, fEnergyModuleLabel, fPIDModuleLabel;
  double fMaxTrkLen = -1;
  bool fND = false, fFD = false;
  // Made through the file service, which keeps ownership, so the module never deletes them.
  TH1F *fEnergy, *fCalCC, *fTrkQE, *fTrkNonQE, *fAngleQE, *fAngleQEErr;
  TH1F *fEnergyDiff, *fCalCCDiff, *fTrkQEDiff, *fTrkNonQEDiff, *fAngleQEDiff;
  TH2F *fEnergy2D, *fCalCC2D, *fTrkQE2D, *fTrkNonQE2D, *fAngleQE2D;
  TH1F *fHadCal, *fHadTrk;
  TH1F *fLenAct, *fLenCat, *fTrkCalAct, *fTrkCalTran, *fTrkCalCat, *fHadCalAct, *fHadCalTran, *fHadCalCat;
};

void NumuEAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  const char* reco = ";Reco Neutrino Energy (GeV);Slices";
  const char* diff = ";(Reco - Neutrino Energy)/Neutrino Energy;Slices";
  const char* twoD = ";Reco Energy (GeV);Neutrino Energy (GeV)";
  // The axis starts just below zero so that energies of exactly 0 stay visible: bins are 10.1/200
  // = 0.0505 wide, which puts 0 in the second bin. A value of -1, as the angle formula gives for
  // too low a muon energy, goes to the underflow.
  fEnergy = tfs->make<TH1F>("Energy", reco, 200, -0.1, 10);
  fCalCC = tfs->make<TH1F>("CalCCEnergy", reco, 200, -0.1, 10);
  fTrkQE = tfs->make<TH1F>("TrkQEEnergy", reco, 200, -0.1, 10);
  fTrkNonQE = tfs->make<TH1F>("TrkNonQEEnergy", reco, 200, -0.1, 10);
  fAngleQE = tfs->make<TH1F>("AngleQEEnergy", reco, 200, -0.1, 10);
  fAngleQEErr = tfs->make<TH1F>("AngleQEError", ";Error on Neutrino Energy;Slices", 200, -0.1, 5);
  // NumuValidation's Resolution::Add cuts at the same -3 and 3, so a change of this range has to
  // be made there too if the two are to describe the same slices. A reconstructed energy of 0
  // gives -1 and stays inside.
  fEnergyDiff = tfs->make<TH1F>("EnergyDiff", diff, 500, -3, 3);
  fCalCCDiff = tfs->make<TH1F>("CalCCEnergyDiff", diff, 500, -3, 3);
  fTrkQEDiff = tfs->make<TH1F>("TrkQEEnergyDiff", diff, 500, -3, 3);
  fTrkNonQEDiff = tfs->make<TH1F>("TrkNonQEEnergyDiff", diff, 500, -3, 3);
  fAngleQEDiff = tfs->make<TH1F>("AngleQEEnergyDiff", diff, 500, -3, 3);
  // These axes start at 0, unlike the one-dimensional ones, so a negative reconstructed energy
  // lands in the underflow and is not drawn. Bins are 0.1 GeV wide on both axes.
  fEnergy2D = tfs->make<TH2F>("Energy2D", twoD, 200, 0, 20, 200, 0, 20);
  fCalCC2D = tfs->make<TH2F>("CalCCEnergy2D", twoD, 200, 0, 20, 200, 0, 20);
  fTrkQE2D = tfs->make<TH2F>("TrkQEEnergy2D", twoD, 200, 0, 20, 200, 0, 20);
  fTrkNonQE2D = tfs->make<TH2F>("TrkNonQEEnergy2D", twoD, 200, 0, 20, 200, 0, 20);
  fAngleQE2D = tfs->make<TH2F>("AngleQEEnergy2D", twoD, 200, 0, 20, 200, 0, 20);
  fHadCal = tfs->make<TH1F>("HadronCalEnergy", ";Reco Hadron Energy (GeV);Slices", 200, -0.1, 10);
  fHadTrk = tfs->make<TH1F>("HadronTrkEnergy", ";Track Hadron Energy (GeV);Slices", 200, -0.1, 5);
  fLenAct = tfs->make<TH1F>("NDTrkLenActive", ";Track Length (cm) in Active Region;Slices", 200, 0, 1400);
  fLenCat = tfs->make<TH1F>("NDTrkLenCatcher", ";Track Length (cm) in Catcher Region;Slices", 200, 0, 800);
  fTrkCalAct = tfs->make<TH1F>("NDTrkCalActive", ";Track Energy (GeV) in Active Region;Slices", 200, 0, 10);
  fTrkCalTran = tfs->make<TH1F>("NDTrkCalTransition", ";Track Energy (GeV) in Tran. Plane;Slices", 200, 0, 0.5);
  fTrkCalCat = tfs->make<TH1F>("NDTrkCalCatcher", ";Track Energy (GeV) in Catcher Region;Slices", 200, 0, 2);
  fHadCalAct = tfs->make<TH1F>("NDHadCalActive", ";Hadron Energy (GeV) in Active Region;Slices", 200, 0, 10);
  fHadCalTran = tfs->make<TH1F>("NDHadCalTransition", ";Hadron Energy (GeV) in Tran. Plane;Slices", 200, 0, 0.5);
  fHadCalCat = tfs->make<TH1F>("NDHadCalCatcher", ";Hadron Energy (GeV) in Catcher Region;Slices", 200, 0, 2);
}

// Every check that can end the event early comes before the first Fill, so a rejected event leaves
// all histograms untouched.
void NumuEAna::analyze(const art::Event& evt)
{
  if (!fND && !fFD) {
    mf::LogWarning("NumuEAna") << "attempting to run on detector that is not " << "nd or fd, bail";
    return;
  }
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fHitModuleLabel);
  art::PtrVector<rb::CellHit> allHits;
  // Pointers to all hits of the event, not just those of one slice; the truth matching receives
  // them next to each slice.
  for (std::size_t i = 0; i < hitHandle->size(); ++i) allHits.push_back(art::Ptr<rb::CellHit>(hitHandle, i));
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerModuleLabel);
  if (slices->empty()) {
    mf::LogWarning("No Slices") << "No Slices in the input file";
    return;
  }
  art::ServiceHandle<cheat::BackTracker> bt;
  // This also guards the plain reconstructed spectra below, so events without truth information do
  // not enter even those.
  if (!bt->HaveTruthInfo()) {
    mf::LogWarning("NumuEAna") << "attempting to run MC truth check on " << "things without truth, bail";
    return;
  }
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  // Slice order is kept here, and the association lookups below are built from this vector, so one
  // index i addresses the slice, its tracks and its record.
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackModuleLabel);
  const art::FindOneP<numue::NumuE> fmE(slicePtrs, evt, fEnergyModuleLabel);

  for (std::size_t i = 0; i < slicePtrs.size(); ++i) {
    const art::Ptr<numue::NumuE>& rec = fmE.at(i);
    // A slice without an associated record yields a null pointer. That is an ordinary case: the
    // energy producer skips noise slices and slices without tracks, and drops records that carry
    // no energy.
    if (rec.isNull()) continue;
    fEnergy->Fill(rec->E());
    fCalCC->Fill(rec->CalCCE());
    fTrkQE->Fill(rec->TrkQEE());
    fTrkNonQE->Fill(rec->TrkNonQEE());
    fAngleQE->Fill(rec->AngleQEE());
    fAngleQEErr->Fill(rec->AngleQEError());
    fHadCal->Fill(rec->HadCalE());
    fHadTrk->Fill(rec->HadTrkE());
    // The region quantities are filled for both detectors, since nothing here tests fND.
    fLenAct->Fill(rec->NDTrkLenAct());
    fLenCat->Fill(rec->NDTrkLenCat());
    fTrkCalAct->Fill(rec->NDTrkCalAct());
    fTrkCalTran->Fill(rec->NDTrkCalTran());
    fTrkCalCat->Fill(rec->NDTrkCalCat());
    fHadCalAct->Fill(rec->NDHadCalAct());
    fHadCalTran->Fill(rec->NDHadCalTran());
    fHadCalCat->Fill(rec->NDHadCalCat());

    // NumuValidation calls the same function with the same kind of arguments, which keeps the
    // slice selection of the two modules alike. The spectra above are already filled by now, so
    // they include slices that fail this match.
    const EnergyTruthMatch m = MatchEnergyTruth(*bt, evt, slicePtrs[i], allHits, fmTracks.at(i), fND, fMaxTrkLen,
                                                fPIDModuleLabel);
    if (!m.selected) continue;
    const double T = m.trueE;
    const bool inRange = m.inRange;
    // The range flag limits the relative differences only; the two-dimensional histograms take
    // every selected slice. A reconstructed 1.8 GeV against a true 2 GeV enters as (1.8 - 2)/2 =
    // -0.1.
    if (inRange) {
      fEnergyDiff->Fill((rec->E() - T) / T);
      fCalCCDiff->Fill((rec->CalCCE() - T) / T);
    }
    fEnergy2D->Fill(rec->E(), T);
    fCalCC2D->Fill(rec->CalCCE(), T);
    // The track estimates assume an interaction type, so each is compared only with true
    // interactions of its own type. E and CalCCE, filled above, are compared for both types.
    if (m.quasiElastic) {
      if (inRange) {
        fTrkQEDiff->Fill((rec->TrkQEE() - T) / T);
        fAngleQEDiff->Fill((rec->AngleQEE() - T) / T);
      }
      fTrkQE2D->Fill(rec->TrkQEE(), T);
      fAngleQE2D->Fill(rec->AngleQEE(), T);
    }
    else {
      if (inRange) fTrkNonQEDiff->Fill((rec->TrkNonQEE() - T) / T);
      fTrkNonQE2D->Fill(rec->TrkNonQEE(), T);
    }
  }
}

}  // namespace numue

DEFINE_ART_MODULE(numue::NumuEAna)
