// Training trees of the cosmic-rejection classifiers: for every non-noise slice with a chosen
// track, the 23 classifier inputs exactly as the producer computes them (the same CosRejAlg),
// in tree "ccTree" when the chosen track's muon-identification record says contained and in
// "ucTree" otherwise, with "isSignal" 1 for beam muon-neutrino CC slices ("Sample": "beam"; other
// beam slices are skipped) and 0 for every slice of a cosmic sample ("Sample": "cosmic"). Each
// input is written under a branch name made of its expression's letters ("scatt/tracklen" ->
// "scatt_tracklen"); the recipes map expressions to branches. "ccpid" and "ucpid" hold the two
// classifiers' scores as the producer would store them (ConCosPID, UnconCosPID) with the files
// under "tmvapath", for judging trained files on an independent sample.
#include <string>
#include <vector>
#include <cctype>

#include "CosRej/CosRejAlg.h"
#include "MCCheater/BackTracker.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TTree.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace cosrej {

class CosRejTrainingTree : public art::EDAnalyzer {
public:
  explicit CosRejTrainingTree(const fhicl::ParameterSet& pset)
    : fSlicerLabel(pset.get<std::string>("SlicerLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPIDLabel(pset.get<std::string>("PIDLabel")),
      fTMVAPath(pset.get<std::string>("tmvapath")),
      fSample(pset.get<std::string>("Sample")),
      fAlg(fPIDLabel, pset.get<bool>("UseLongestTrack"))
  {
    if (fSample != "beam" && fSample != "cosmic")
      throw cet::exception("Configuration") << "CosRejTrainingTree: \"Sample\" must be \"beam\" or \"cosmic\", not \""
                                            << fSample << "\"\n";
  }

  /// The branch name of an input expression.
  static std::string BranchName(const std::string& expr)
  {
    std::string b;
    for (const char c : expr) b += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return b;
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    for (TTree** t : {&fCC, &fUC}) {
      *t = tfs->make<TTree>(t == &fCC ? "ccTree" : "ucTree", "cosmic-rejection classifier inputs");
      for (int i = 0; i < CosRejAlg::kNInputs; ++i) {
        const std::string b = BranchName(CosRejAlg::kInputNames[i]);
        (*t)->Branch(b.c_str(), &fValues[i], (b + "/F").c_str());
      }
      (*t)->Branch("isSignal", &fIsSignal, "isSignal/I");
      (*t)->Branch("ccpid", &fScores[0], "ccpid/F");
      (*t)->Branch("ucpid", &fScores[1], "ucpid/F");
    }
  }
  void beginRun(const art::Run&) override { fAlg.BeginRun(util::EnvExpansion(fTMVAPath)); }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    art::PtrVector<rb::CellHit> allHits;
    for (std::size_t i = 0; i < slices->size(); ++i) {
      slicePtrs.emplace_back(slices, i);
      for (const auto& h : (*slices)[i].AllCells()) allHits.push_back(h);
    }
    const art::FindManyP<rb::Track> fmKal(slicePtrs, evt, fTrackLabel);
    const art::FindManyP<rb::Track> fmCos(slicePtrs, evt, "cosmictrack");
    if (!fmCos.isValid() || !fmKal.isValid())
      throw cet::exception("CosRejTrainingTree") << "the slices need tracks under \"" << fTrackLabel
                                                 << "\" and \"cosmictrack\"\n";
    art::ServiceHandle<cheat::BackTracker> bt;
    for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
      if (slicePtrs[s]->IsNoise()) continue;
      CosRejObj rec;
      int chosen = -1;
      if (fAlg.ProcessSlice(evt, *slicePtrs[s], fmCos.at(s), fmKal, s, rec, chosen) != CosRejAlg::kRecord || chosen < 0)
        continue;
      if (fSample == "beam") {
        const auto nus = bt->SliceToNeutrinoInteractions(slicePtrs[s]->AllCells(), allHits, false);
        if (nus.empty() || nus[0].neutrinoInt->GetNeutrino().CCNC() != 0 ||
            std::abs(nus[0].neutrinoInt->GetNeutrino().Nu().PdgCode()) != 14)
          continue;
      }
      fIsSignal = fSample == "beam" ? 1 : 0;
      const std::vector<art::Ptr<rb::Track>>& tracks = fmKal.at(s);
      const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPIDLabel);
      const bool contained = fmPID.isValid() && !fmPID.at(static_cast<std::size_t>(chosen)).isNull() &&
                             fmPID.at(static_cast<std::size_t>(chosen))->Contained();
      for (int i = 0; i < CosRejAlg::kNInputs; ++i) fValues[i] = fAlg.Inputs()[i];
      fScores[0] = rec.ConCosPID();
      fScores[1] = rec.UnconCosPID();
      (contained ? fCC : fUC)->Fill();
    }
  }

private:
  std::string fSlicerLabel, fTrackLabel, fPIDLabel, fTMVAPath, fSample;
  CosRejAlg fAlg;
  TTree *fCC = nullptr, *fUC = nullptr;
  float fValues[CosRejAlg::kNInputs] = {};
  float fScores[2] = {};
  int fIsSignal = 0;
};

}  // namespace cosrej

DEFINE_ART_MODULE(cosrej::CosRejTrainingTree)
