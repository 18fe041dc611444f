// Validation of the quasi-elastic identification on simulated events: every field of each
// non-noise slice's record histogrammed for all slices, by topology (one 3-D track, two tracks
// with a 3-D one, other) and, for the two scored topologies, split by true muon-neutrino
// charged-current quasi-elastic interactions.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "QEEventFinder/QePId.h"
#include "QEEventFinder/func/QeTruth.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace qeef {

// Histograms are booked once in beginJob as a grid of family by variable. For each slice, analyze
// picks the families and Fill enters all eight variables of the record in each.
class QeFinderVal : public art::EDAnalyzer {
public:
  // Every label is required: get without a default throws when the key is absent.
  explicit QeFinderVal(const fhicl::ParameterSet& pset)
    : fSliceLabel(pset.get<std::string>("SliceLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPIDLabel(pset.get<std::string>("PIDLabel")),
      fEnergyLabel(pset.get<std::string>("EnergyLabel")),
      fQePIdLabel(pset.get<std::string>("QePIDLabel"))
  {
  }

  void beginJob() override
  {
    struct Var {
      const char *name, *title;
      int bins;
      double lo, hi;
    };
    // The order must match the values array in Fill, which pairs them by index. Integer variables
    // get bins centred on whole numbers: Ntrk has 5 bins from -1.5 to 3.5, for -1 to 3.
    static const Var vars[8] = {
      {"Ntrk", ";Ntrk;Slices", 5, -1.5, 3.5},       {"Mode", ";Mode;Slices", 3, -1.5, 1.5},
      {"OffTrkE", ";OffE;Slices", 100, -0.05, 1.05}, {"Ediff", ";Ediff;Slices", 100, -1, 1},
      {"EdiffZ", ";EdiffZ;Slices", 100, -15, 5},     {"Dedx", ";Dedx;Slices", 100, -1, 6},
      {"Pdg", ";Pdg;Slices", 16, -0.5, 15.5},        {"Pid", ";PID;Slices", 100, -5.5, 1.5},
    };
    // The order must match the Family enum, or histograms would carry the wrong suffix. Variable
    // and family names are joined, as in "PidAll" or "Ntrk1Trk".
    static const char* families[kFamilies] = {"All",        "1Trk",         "2Trk",          "0Trk",
                                              "1TrkTrueQE", "2TrkTrueQE",   "1TrkTrueNonQE", "2TrkTrueNonQE"};
    art::ServiceHandle<art::TFileService> tfs;
    for (int f = 0; f < kFamilies; ++f)
      for (int v = 0; v < 8; ++v)
        fHists[f][v] = tfs->make<TH1F>((std::string(vars[v].name) + families[f]).c_str(), vars[v].title, vars[v].bins,
                                       vars[v].lo, vars[v].hi);
  }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    // Filled from all slices, noise included, before the main loop starts, since IsTrueQE takes
    // the hits of the whole event along with the slice.
    art::PtrVector<rb::CellHit> allHits;
    for (std::size_t i = 0; i < slices->size(); ++i) {
      slicePtrs.emplace_back(slices, i);
      for (const auto& h : (*slices)[i].AllCells()) allHits.push_back(h);
    }
    const art::FindManyP<QePId> fmQe(slicePtrs, evt, fQePIdLabel);
    const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);
    const art::ServiceHandle<cheat::BackTracker> bt;
    for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
      if (slicePtrs[s]->IsNoise()) continue;
      // Leaves the whole event, not just this slice. The test follows the noise check, so an event
      // with nothing but noise slices gives no warning.
      if (!bt->HaveTruthInfo()) {
        mf::LogWarning("QeFinderVal") << "attempting to run MC truth check on things without truth, bail";
        return;
      }
      const bool trueQE = IsTrueQE(slicePtrs[s], allHits);
      const std::vector<art::Ptr<QePId>> recs = fmQe.at(s);
      // Exactly one record is accepted; a slice with two is skipped with the same message as one
      // with none.
      if (recs.size() != 1) {
        std::cout << "Missing a qe pid object on this slice" << std::endl;
        continue;
      }
      const QePId& rec = *recs.front();
      Fill(kAll, rec);
      const int topo = QeTopology(fmTracks.at(s));
      // A slice with topology 1 or 2 is entered three times: in All, in its topology and in one
      // truth family. The two truth families therefore add up to their topology; other slices go
      // into All and 0Trk.
      if (topo == 1) {
        Fill(k1Trk, rec);
        Fill(trueQE ? k1TrkTrueQE : k1TrkTrueNonQE, rec);
      }
      else if (topo == 2) {
        Fill(k2Trk, rec);
        Fill(trueQE ? k2TrkTrueQE : k2TrkTrueNonQE, rec);
      }
      else
        Fill(k0Trk, rec);
    }
  }

private:
  // kFamilies must stay last, as it serves as the count, here 8, that sizes fHists and bounds the
  // booking loop.
  enum Family { kAll, k1Trk, k2Trk, k0Trk, k1TrkTrueQE, k2TrkTrueQE, k1TrkTrueNonQE, k2TrkTrueNonQE, kFamilies };
  void Fill(Family f, const QePId& r)
  {
    const double values[8] = {double(r.Ntrk()), double(r.Mode()), r.OffTrkE(), r.Ediff(),
                              r.EdiffZ(),       r.Dedx(),         double(r.Pdg()), r.Value()};
    for (int v = 0; v < 8; ++v) fHists[f][v]->Fill(values[v]);
  }

  std::string fSliceLabel, fTrackLabel, fPIDLabel, fEnergyLabel, fQePIdLabel;
  // The pointers are not owned here: TFileService keeps the histograms and writes them to its
  // file. They are null until beginJob has run.
  std::array<std::array<TH1F*, 8>, kFamilies> fHists{};
};

}  // namespace qeef

DEFINE_ART_MODULE(qeef::QeFinderVal)
