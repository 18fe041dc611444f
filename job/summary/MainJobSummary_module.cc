// MainJobSummary: the end-of-job block of the main job. It reads every product by type (whatever
// label wrote it), so stages that join the road need no configuration here, and prints per-event
// means (min, max) of the counts (simulation, hits, slices, Hough results, vertices, prongs,
// showers, tracks, muon-neutrino records), the slicing-quality medians against the truth and a checksum
// over the digits' and hits' contents (same seeds, same checksum). No events give zeros.
// Keys: "Detector" (the name printed), "TrapInvalid" (the FP invalid-operation trap, for tests).
#include <fenv.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "CosRej/CosRejObj.h"
#include "CosRej/NueCosRej.h"
#include "MCCheater/BackTracker.h"
#include "NumuEnergy/NumuE.h"
#include "NumuSandbox/NumuSandObj.h"
#include "QEEventFinder/QePId.h"
#include "ReMId/ReMId.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoQWShower/EID.h"
#include "MichelEFilter/MichelECluster.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "NueSandbox/NueSandObj.h"
#include "Preselection/Veto.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/PID.h"
#include "RecoQWShower/QWShower.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "Slicer/func/SlicingQuality.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

namespace onyxjob {

/// Mean, min and max of one per-event figure.
class Tally {
public:
  void Add(double v)
  {
    fSum += v;
    fMin = std::min(fMin, v);
    fMax = std::max(fMax, v);
    ++fN;
  }
  double Mean() const { return fN ? fSum / fN : 0; }
  double Min() const { return fN ? fMin : 0; }
  double Max() const { return fN ? fMax : 0; }
  std::string Format(const char* fmt = "%.1f") const
  {
    char mean[64], lo[64], hi[64];
    std::snprintf(mean, sizeof mean, fmt, Mean());
    std::snprintf(lo, sizeof lo, fmt, Min());
    std::snprintf(hi, sizeof hi, fmt, Max());
    return std::string(mean) + " [" + lo + ", " + hi + "]";
  }

private:
  double fSum = 0, fMin = std::numeric_limits<double>::max(), fMax = std::numeric_limits<double>::lowest();
  unsigned long fN = 0;
};

/// FNV-1a over fixed-width values: stable across runs and machines of one byte order.
class Checksum {
public:
  template <class T>
  void Add(T v)
  {
    uint64_t bits = 0;
    if constexpr (std::is_floating_point_v<T>)
      bits = std::bit_cast<uint64_t>(static_cast<double>(v));
    else
      bits = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
      fHash ^= (bits >> (8 * i)) & 0xff;
      fHash *= 16777619u;
    }
  }
  uint32_t Value() const { return fHash; }

private:
  uint32_t fHash = 2166136261u;
};

class MainJobSummary : public art::EDAnalyzer {
public:
  explicit MainJobSummary(const fhicl::ParameterSet& pset)
    : fDetector(pset.get<std::string>("Detector", "far detector"))
  {
    // "TrapInvalid": a NaN made anywhere in the job's event loop stops it with SIGFPE.
    if (pset.get<bool>("TrapInvalid", false)) feenableexcept(FE_INVALID);
  }

  void analyze(const art::Event& evt) override
  {
    ++fEvents;
    fInteractions.Add(static_cast<double>(Count<simb::MCTruth>(evt)));
    fParticles.Add(static_cast<double>(Count<sim::Particle>(evt)));

    double deposits = 0, edep = 0;
    for (const auto& h : Many<sim::FLSHitList>(evt))
      for (const auto& list : *h)
        for (const auto& hit : list.fHits) {
          ++deposits;
          edep += hit.GetEdep();
        }
    fDeposits.Add(deposits);
    fEdep.Add(edep);

    double signals = 0, pe = 0;
    for (const auto& h : Many<sim::PhotonSignal>(evt))
      for (const auto& s : *h) {
        ++signals;
        pe += s.NPhoton();
      }
    fSignals.Add(signals);
    fPE.Add(pe);

    double digits = 0;
    for (const auto& h : Many<rawdata::RawDigit>(evt))
      for (const auto& d : *h) {
        ++digits;
        fSum.Add(d.Channel());
        fSum.Add(d.TDC());
        for (uint32_t i = 0; i < d.NADC(); ++i) fSum.Add(d.ADC(i));
      }
    fDigits.Add(digits);

    double hits = 0;
    for (const auto& h : Many<rb::CellHit>(evt))
      for (const auto& c : *h) {
        ++hits;
        fSum.Add(c.Plane());
        fSum.Add(c.Cell());
        fSum.Add(c.PE());
        fSum.Add(c.TNS());
      }
    fHits.Add(hits);

    double slices = 0;
    for (const auto& h : Many<rb::Cluster>(evt)) {
      for (const auto& s : *h)
        if (!s.IsNoise()) ++slices;
      AddSlicingQuality(h);
    }
    fSlices.Add(slices);

    fHoughResults.Add(static_cast<double>(Count<rb::HoughResult>(evt)));
    fVertices.Add(static_cast<double>(Count<rb::Vertex>(evt)));
    // The prong producers name their 3-D and 2-D collections by instance; other prong
    // collections (the vertex finder's arms) are not prongs of the road's prong stage.
    double prongs3D = 0, prongs2D = 0;
    for (const auto& h : Many<rb::Prong>(evt)) {
      const std::string& instance = h.provenance()->productInstanceName();
      if (instance == "Prong3D") prongs3D += static_cast<double>(h->size());
      if (instance == "Prong2D") prongs2D += static_cast<double>(h->size());
    }
    fProngs3D.Add(prongs3D);
    fProngs2D.Add(prongs2D);
    fShowers.Add(static_cast<double>(Count<qwshower::QWShower>(evt)));
    // Tracks of the default instance (the discrete tracker's debug stages have instance names).
    // The cosmic tracks ("cosmictrack") are counted on their own.
    double tracks3D = 0, tracks2D = 0, cosmic = 0;
    for (const auto& h : Many<rb::Track>(evt)) {
      if (!h.provenance()->productInstanceName().empty()) continue;
      if (h.provenance()->moduleLabel() == "nuesandbox") continue;  // the sandbox's regression tracks
      if (h.provenance()->moduleLabel() == "cosmictrack") {
        cosmic += static_cast<double>(h->size());
        continue;
      }
      for (const rb::Track& t : *h) (t.Is3D() ? tracks3D : tracks2D) += 1;
    }
    fTracks3D.Add(tracks3D);
    fTracks2D.Add(tracks2D);
    fCosmicTracks.Add(cosmic);
    fMuonIds.Add(static_cast<double>(Count<remid::ReMId>(evt)));
    fCosRej.Add(static_cast<double>(Count<cosrej::CosRejObj>(evt)));
    fNumuE.Add(static_cast<double>(Count<numue::NumuE>(evt)));
    fTrackEnergies.Add(static_cast<double>(Count<rb::Energy>(evt)));
    fQePId.Add(static_cast<double>(Count<qeef::QePId>(evt)));
    fNumuSandbox.Add(static_cast<double>(Count<numusand::NumuSandObj>(evt)));
    fElectronIds.Add(static_cast<double>(Count<qwshower::EID>(evt)));
    fReclustered.Add(static_cast<double>(Count<rb::Shower>(evt)));
    fShowerLIDs.Add(static_cast<double>(Count<slid::ShowerLID>(evt)));
    fEventLIDs.Add(static_cast<double>(Count<slid::EventLID>(evt)));
    // Electron-neutrino selection: preselection passes (rb::PID value 1 of NuePresel, code 12),
    // slices the cosmic veto keeps, sandbox records, Michel clusters of both finders, RVP records.
    double preselPassed = 0, vetoKept = 0;
    for (const auto& h : Many<rb::PID>(evt))
      for (const rb::PID& p : *h)
        if (p.Pdg() == 12 && p.Value() == 1) ++preselPassed;
    for (const auto& h : Many<presel::Veto>(evt))
      for (const presel::Veto& v : *h)
        if (v.Keep()) ++vetoKept;
    fPreselPassed.Add(preselPassed);
    fVetoKept.Add(vetoKept);
    fSandbox.Add(static_cast<double>(Count<nuesand::NueSandObj>(evt)));
    fMichel.Add(static_cast<double>(Count<me::MichelECluster>(evt) + Count<me::SliceMEFCluster>(evt)));
    fRvp.Add(static_cast<double>(Count<rvp::RVP>(evt)));
    fNueCosRej.Add(static_cast<double>(Count<cosrej::NueCosRej>(evt)));
  }

  void endJob() override
  {
    const auto q = fQuality.Figures();
    char line[256];
    std::cout << "Main job: " << fEvents << " spills, " << fDetector << "\n";
    std::cout << "  interactions/spill " << fInteractions.Format() << "   particles " << fParticles.Format("%.0f")
              << "\n";
    std::snprintf(line, sizeof line, "%.3f", fEdep.Mean());
    std::cout << "  deposits " << fDeposits.Format("%.0f") << " (" << line << " GeV)\n";
    std::snprintf(line, sizeof line, "%.0f", fPE.Mean());
    std::cout << "  photon signals " << fSignals.Format("%.0f") << " (" << line << " PE)\n";
    std::cout << "  digits " << fDigits.Format("%.0f") << "   hits " << fHits.Format("%.0f") << "   slices "
              << fSlices.Format() << "\n";
    std::snprintf(line, sizeof line, "  slicing: %u interactions, completeness %.2f, purity %.2f (medians)\n",
                  q.interactions, q.medianCompleteness, q.medianPurity);
    std::cout << line;
    std::cout << "  hough results " << fHoughResults.Format() << "   vertices " << fVertices.Format() << "\n";
    std::cout << "  prongs 3-D " << fProngs3D.Format() << "   2-D " << fProngs2D.Format() << "   showers "
              << fShowers.Format() << "\n";
    std::cout << "  tracks 3-D " << fTracks3D.Format() << "   2-D " << fTracks2D.Format() << "   cosmic "
              << fCosmicTracks.Format() << "\n";
    std::cout << "  muon ids " << fMuonIds.Format() << "   cosmic rejection " << fCosRej.Format() << "   energies "
              << fNumuE.Format() << "   track energies " << fTrackEnergies.Format() << "\n";
    std::cout << "  quasi-elastic ids " << fQePId.Format() << "   numu sandboxes " << fNumuSandbox.Format() << "\n";
    std::cout << "  electron ids " << fElectronIds.Format() << "   reclustered showers " << fReclustered.Format()
              << "   shower ids " << fShowerLIDs.Format() << "   slice shower ids " << fEventLIDs.Format() << "\n";
    std::cout << "  nue preselected " << fPreselPassed.Format() << "   veto kept " << fVetoKept.Format() << "   sandboxes "
              << fSandbox.Format() << "   michel clusters " << fMichel.Format() << "   rvp " << fRvp.Format()
              << "   nue cosmic rejection " << fNueCosRej.Format() << "\n";
    std::snprintf(line, sizeof line, "  checksum %08x\n", fSum.Value());
    std::cout << line << std::flush;
  }

private:
  template <class T>
  static std::vector<art::Handle<std::vector<T>>> Many(const art::Event& evt)
  {
    std::vector<art::Handle<std::vector<T>>> handles;
    evt.getManyByType(handles);
    return handles;
  }
  template <class T>
  static size_t Count(const art::Event& evt)
  {
    size_t n = 0;
    for (const auto& h : Many<T>(evt)) n += h->size();
    return n;
  }

  /// The figures of the slicing-quality analyzer, pooled over every slice collection.
  void AddSlicingQuality(const art::Handle<std::vector<rb::Cluster>>& sliceHandle)
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    art::PtrVector<rb::Cluster> slices;
    for (size_t i = 0; i < sliceHandle->size(); ++i) slices.push_back(art::Ptr<rb::Cluster>(sliceHandle, i));
    const auto table = bt->SlicesToMCTruthsTable(slices);
    std::vector<slicer::SliceTruthRow> rows(table.size());
    for (size_t s = 0; s < table.size(); ++s) {
      rows[s].isNoise = slices[s]->IsNoise();
      for (const auto& e : table[s]) rows[s].cells.push_back({e.efficiency, e.purity, e.energySlice, e.energyTotal});
    }
    fQuality.AddSpill(rows, 0, 0);
  }

  std::string fDetector;
  unsigned long fEvents = 0;
  Tally fInteractions, fParticles, fDeposits, fEdep, fSignals, fPE, fDigits, fHits, fSlices;
  Tally fHoughResults, fVertices, fProngs3D, fProngs2D, fShowers, fTracks3D, fTracks2D, fCosmicTracks;
  Tally fMuonIds, fCosRej, fNumuE, fTrackEnergies, fQePId, fNumuSandbox;
  Tally fElectronIds, fReclustered, fShowerLIDs, fEventLIDs;
  Tally fPreselPassed, fVetoKept, fSandbox, fMichel, fRvp, fNueCosRej;
  Checksum fSum;
  slicer::SlicingQuality fQuality;
};

}  // namespace onyxjob

DEFINE_ART_MODULE(onyxjob::MainJobSummary)
