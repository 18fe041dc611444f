// Physics figures of the muon-neutrino chain against truth, printed at the end of the job: the
// selection "the slice has a three-dimensional track with muon-identification value above the
// cut" against true muon-neutrino CC slices (efficiency, purity, the sample's CC fraction), and
// the energy resolution (mean and RMS of (E - E_true)/E_true) of CalCCE, TrkQEE (quasi-elastic)
// and TrkNonQEE over the slices the energy validation enters into its difference histograms.
// Optional minimum figures make the job fail when they are not met.
// The energy target (Utilities/func/EnergyTargets.h, the shared 2σ rule): E/E_true of the slices'
// energy (E, the CalCCE of the record) over every matched contained slice, median within +-3 %
// and 68 % half-width at most 12 %; with "JudgeTargets" a target missed by more than twice its
// error ends the job with an exception (samples below "MinTargetEntries" are not judged). The
// values also go to the tree "targets" (energy_targets combines job pieces).
#include <cmath>
#include <cstdio>
#include <iostream>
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
#include "Utilities/func/MathUtil.h"
#include "Utilities/func/EnergyTargets.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "TTree.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace numue {

class NumuValidation : public art::EDAnalyzer {
public:
  explicit NumuValidation(const fhicl::ParameterSet& pset)
    : fHitLabel(pset.get<std::string>("HitModuleLabel")),
      fSliceLabel(pset.get<std::string>("SlicerModuleLabel")),
      fTrackLabel(pset.get<std::string>("TrackModuleLabel")),
      fPIDLabel(pset.get<std::string>("PIDModuleLabel")),
      fEnergyLabel(pset.get<std::string>("EnergyModuleLabel")),
      fPIDCut(pset.get<double>("PIDCut", 0.75)),
      fMinEfficiency(pset.get<double>("MinEfficiency", -1)),
      fRequirePurityAboveFraction(pset.get<bool>("RequirePurityAboveFraction", false)),
      fJudge(pset.get<bool>("JudgeTargets", false)),
      fMinTargetEntries(pset.get<unsigned>("MinTargetEntries", 20))
  {
    art::ServiceHandle<art::TFileService> tfs;
    fTargets = tfs->make<TTree>("targets", "energy-target samples");
    fTargets->Branch("sample", &fSample, "sample/I");
    fTargets->Branch("ratio", &fRatio, "ratio/D");
  }
  void beginRun(const art::Run&) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    fMaxTrkLen = util::pythag(2 * geom->DetHalfWidth(), 2 * geom->DetHalfHeight(), geom->DetLength());
    fND = geom->DetId() == onyxdaq::cnv::kNEARDET;
  }
  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  struct Resolution {
    double sum = 0, sum2 = 0;
    int n = 0;
    void Add(double r)
    {
      // The histogram range of the energy validation's difference histograms.
      if (!(r >= -3 && r < 3)) return;
      sum += r, sum2 += r * r, ++n;
    }
    double Mean() const { return n ? sum / n : 0; }
    double RMS() const { return n ? std::sqrt(std::max(0.0, sum2 / n - Mean() * Mean())) : 0; }
  };

  std::string fHitLabel, fSliceLabel, fTrackLabel, fPIDLabel, fEnergyLabel;
  double fPIDCut, fMinEfficiency;
  bool fRequirePurityAboveFraction;
  bool fJudge;
  unsigned fMinTargetEntries;
  std::vector<double> fContainedRatio;  ///< E/E_true, every matched contained slice
  TTree* fTargets = nullptr;            ///< the same values, "sample" 3 (energy_targets reads them)
  int fSample = 3;
  double fRatio = 0;
  double fMaxTrkLen = -1;
  bool fND = false;
  long fSlices = 0, fTrueCC = 0, fSelected = 0, fSelectedTrue = 0;
  Resolution fCalCC, fTrkQE, fTrkNonQE;
};

void NumuValidation::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return;
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
  art::PtrVector<rb::CellHit> allHits;
  for (std::size_t i = 0; i < hitHandle->size(); ++i) allHits.push_back(art::Ptr<rb::CellHit>(hitHandle, i));
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);
  const art::FindOneP<numue::NumuE> fmE(slicePtrs, evt, fEnergyLabel);

  for (std::size_t i = 0; i < slicePtrs.size(); ++i) {
    if (slicePtrs[i]->IsNoise()) continue;
    ++fSlices;
    const auto nus = bt->SliceToNeutrinoInteractions(slicePtrs[i]->AllCells(), allHits, false);
    const bool trueCC = !nus.empty() && nus[0].neutrinoInt->GetNeutrino().CCNC() == 0 &&
                        std::abs(nus[0].neutrinoInt->GetNeutrino().Nu().PdgCode()) == 14;
    const std::vector<art::Ptr<rb::Track>>& tracks = fmTracks.at(i);
    bool selected = false;
    if (!tracks.empty()) {
      const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPIDLabel);
      for (std::size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t]->Is3D() && !fmPID.at(t).isNull() && fmPID.at(t)->Value() > fPIDCut) selected = true;
    }
    fTrueCC += trueCC;
    fSelected += selected;
    fSelectedTrue += selected && trueCC;

    const art::Ptr<numue::NumuE>& rec = fmE.at(i);
    if (rec.isNull()) continue;
    const EnergyTruthMatch m = MatchEnergyTruth(*bt, evt, slicePtrs[i], allHits, tracks, fND, fMaxTrkLen, fPIDLabel);
    if (!m.selected) continue;
    if (m.trueE > 0) {
      fRatio = rec->E() / m.trueE;
      fContainedRatio.push_back(fRatio);
      fTargets->Fill();
    }
    if (!m.inRange) continue;
    const double T = m.trueE;
    fCalCC.Add((rec->CalCCE() - T) / T);
    if (m.quasiElastic) fTrkQE.Add((rec->TrkQEE() - T) / T);
    else fTrkNonQE.Add((rec->TrkNonQEE() - T) / T);
  }
}

void NumuValidation::endJob()
{
  const double eff = fTrueCC ? double(fSelectedTrue) / fTrueCC : 0;
  const double pur = fSelected ? double(fSelectedTrue) / fSelected : 0;
  const double frac = fSlices ? double(fTrueCC) / fSlices : 0;
  char line[256];
  std::cout << "NumuValidation: selection: a 3-D track with muon identification > " << fPIDCut << "\n";
  std::snprintf(line, sizeof line,
                "NumuValidation: efficiency %.3f purity %.3f (numu CC slices %ld of %ld, fraction %.3f; selected %ld)\n",
                eff, pur, fTrueCC, fSlices, frac, fSelected);
  std::cout << line;
  const struct {
    const char* name;
    const Resolution& r;
  } rows[] = {{"CalCCE", fCalCC}, {"TrkQEE", fTrkQE}, {"TrkNonQEE", fTrkNonQE}};
  for (const auto& row : rows) {
    std::snprintf(line, sizeof line, "NumuValidation: %s resolution: mean %.4f rms %.4f (%d slices)\n", row.name,
                  row.r.Mean(), row.r.RMS(), row.r.n);
    std::cout << line;
  }
  const bool ok = util::PrintEnergyTarget(3, fContainedRatio, fMinTargetEntries);
  std::cout.flush();
  if (fJudge && !ok)
    throw cet::exception("NumuValidation") << "the contained energy target is missed by more than twice its error\n";
  if (fMinEfficiency >= 0 && !(eff > fMinEfficiency))
    throw cet::exception("NumuValidation") << "efficiency " << eff << " is not above " << fMinEfficiency << "\n";
  if (fRequirePurityAboveFraction && !(pur > frac))
    throw cet::exception("NumuValidation") << "purity " << pur << " is not above the sample's CC fraction " << frac << "\n";
}

}  // namespace numue

DEFINE_ART_MODULE(numue::NumuValidation)
