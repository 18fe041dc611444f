// MainJobSummary: the end-of-job block of the main job. It reads products by type (whatever
// label wrote it), so stages that join the road need no configuration here, and prints per-event
// means (min, max) of the counts (simulation, hits, slices, Hough results, vertices, prongs,
// showers, tracks, muon-neutrino records), the slicing quality of the slicer's slices against the
// truth, the energy scale read back from the analysis summary file, and a checksum over the
// digits' and hits' contents (same seeds, same checksum). No events give zeros. Each printed
// figure can carry a bound; the block ends with the bounds met or missed.
// Keys: "Detector" (the name printed), "TrapInvalid" (the FP invalid-operation trap, for tests),
// "SliceLabel", "HitLabel" and "KalmanLabel" (the slices of the slicing figures, their hits, the
// two-view tracks counted apart), "SummaryFile" (the analysis file whose records give the energy
// figures; empty: none), "NonZero" (figures whose mean must be above zero), "Bounds" and
// "EnergyBounds" (tables { Figure Min Max }, either end optional), "CheckEnergyScale" (judge the
// energy figures against the energy targets of Utilities/func/EnergyTargets.h by the shared 2σ
// rule, samples of fewer than "MinEnergyEntries" (5) values not judged, and "EnergyBounds"; off:
// printed only), "StrictBounds" (a missed bound ends the job with an error).
#include <fenv.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CosRej/CosRejObj.h"
#include "LEM/PIDDetails.h"
#include "Simulation/GENIEReweightTable.h"
#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"
#include "Utilities/func/EnergyTargets.h"
#include "cetlib_except/exception.h"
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
#include "Slicer/validation/SliceTruthRows.h"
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

/// Median of `v` (sorted in place); 0 for none.
double Median(std::vector<double>& v)
{
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/// Half the width of the central 68 % of `v` (sorted), between the 16th and 84th percentiles
/// (linear between ranks); 0 for fewer than two values.
double HalfWidth68(const std::vector<double>& v)
{
  if (v.size() < 2) return 0;
  auto at = [&](double q) {
    const double r = q * static_cast<double>(v.size() - 1);
    const size_t i = static_cast<size_t>(r);
    const double f = r - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] + f * (v[i + 1] - v[i]) : v[i];
  };
  return 0.5 * (at(0.84) - at(0.16));
}

/// True for a finite float, by its bits: the records' start values are signalling NaNs, which a
/// comparison or a conversion would report under the invalid-operation trap.
bool IsFinite(float f) { return (std::bit_cast<uint32_t>(f) & 0x7f800000u) != 0x7f800000u; }

/// The energy figures of the analysis file's records (the definitions of docs/analysis-file.md):
/// calibrated slice energy over the true energy in the slice's hits, for records whose first
/// neutrino has slice efficiency >= 0.5; reconstructed over true neutrino energy for contained
/// muon-neutrino charged-current records.
struct EnergyFigures {
  bool read = false;
  size_t calSlices = 0, numuSlices = 0;
  double calOverTrue = 0, numuRatio = 0, numuHalfWidth = 0;
  std::vector<double> cal, numu;  ///< the ratios themselves
};

/// The figures of the analysis file `path`, when this job wrote it (modified after `since`): a
/// file an earlier job left behind is not read.
EnergyFigures ReadEnergyFigures(const std::string& path, std::filesystem::file_time_type since)
{
  EnergyFigures f;
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec || written < since - std::chrono::seconds(2)) return f;  // (coarse file-system clocks)
  TFile file(path.c_str());
  if (file.IsZombie()) return f;
  auto* tree = file.Get<TTree>("recTree");
  if (!tree) return f;
  zev::StandardRecord* rec = nullptr;
  if (tree->SetBranchAddress("rec", &rec) != 0) return f;
  std::vector<double> cal, numu;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    if (tree->GetEntry(i) <= 0 || !rec || rec->mc.nu.empty()) continue;
    const zev::SRNeutrino& nu = rec->mc.nu[0];
    if (IsFinite(nu.eff) && IsFinite(nu.visEinslc) && IsFinite(rec->slc.calE) && nu.eff >= 0.5f && nu.visEinslc > 0)
      cal.push_back(double(rec->slc.calE) / double(nu.visEinslc));
    const float reco = rec->energy.numusimp.E;
    if (rec->sel.contain.numucontain && nu.iscc && std::abs(nu.pdg) == 14 && IsFinite(reco) && IsFinite(nu.E) &&
        reco > 0 && nu.E > 0)
      numu.push_back(double(reco) / double(nu.E));
  }
  f.read = true;
  f.calSlices = cal.size();
  f.numuSlices = numu.size();
  f.calOverTrue = Median(cal);
  f.numuRatio = Median(numu);
  f.numuHalfWidth = HalfWidth68(numu);
  f.cal = std::move(cal);
  f.numu = std::move(numu);
  return f;
}

/// One bound of a printed figure: [min, max], either end open.
struct Bound {
  std::string figure;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool nonZero = false;  ///< the mean must be above zero
};

std::vector<Bound> ReadBounds(const fhicl::ParameterSet& pset, const std::string& key)
{
  std::vector<Bound> bounds;
  for (const auto& b : pset.get<std::vector<fhicl::ParameterSet>>(key, {})) {
    Bound bound;
    bound.figure = b.get<std::string>("Figure");
    bound.min = b.get<double>("Min", bound.min);
    bound.max = b.get<double>("Max", bound.max);
    bounds.push_back(bound);
  }
  return bounds;
}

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
    : fDetector(pset.get<std::string>("Detector", "far detector")),
      fSliceLabel(pset.get<std::string>("SliceLabel", "slicer")),
      fHitLabel(pset.get<std::string>("HitLabel", "calhit")),
      fKalmanLabel(pset.get<std::string>("KalmanLabel", "kalmantrack")),
      fSummaryFile(pset.get<std::string>("SummaryFile", "")),
      fNonZero(pset.get<std::vector<std::string>>("NonZero", {})),
      fBounds(ReadBounds(pset, "Bounds")),
      fEnergyBounds(ReadBounds(pset, "EnergyBounds")),
      fCheckEnergyScale(pset.get<bool>("CheckEnergyScale", false)),
      fMinEnergyEntries(pset.get<unsigned>("MinEnergyEntries", 5)),
      fStrictBounds(pset.get<bool>("StrictBounds", false))
  {
    // "TrapInvalid": a NaN made anywhere in the job's event loop stops it with SIGFPE.
    if (pset.get<bool>("TrapInvalid", false)) feenableexcept(FE_INVALID);
    EnergyFigures all;
    all.read = true;
    const auto names = Figures({}, all);
    for (const auto* list : {&fBounds, &fEnergyBounds})
      for (const Bound& bound : *list)
        if (!names.count(bound.figure))
          throw cet::exception("Configuration") << "MainJobSummary: a bound names \"" << bound.figure
                                                << "\", which is not a figure of the block\n";
    for (const std::string& name : fNonZero)
      if (!names.count(name))
        throw cet::exception("Configuration") << "MainJobSummary: \"NonZero\" names \"" << name
                                              << "\", which is not a figure of the block\n";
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

    // Slices: the slicer's only (Michel candidates, trial images and other clusters of the road
    // are rb::Clusters too).
    double slices = 0;
    art::Handle<std::vector<rb::Cluster>> sliceHandle;
    if (evt.getByLabel(fSliceLabel, sliceHandle)) {
      for (const auto& s : *sliceHandle)
        if (!s.IsNoise()) ++slices;
      AddSlicingQuality(evt, sliceHandle);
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
    // The two-view tracks ("KalmanLabel"), which the muon-neutrino chain reads, are counted apart.
    double tracks3D = 0, tracks2D = 0, cosmic = 0, kalman3D = 0, kalman2D = 0;
    for (const auto& h : Many<rb::Track>(evt)) {
      if (!h.provenance()->productInstanceName().empty()) continue;
      const std::string& label = h.provenance()->moduleLabel();
      if (label == "nuesandbox") continue;  // the sandbox's regression tracks
      if (label == "cosmictrack") {
        cosmic += static_cast<double>(h->size());
        continue;
      }
      const bool kalman = label == fKalmanLabel;
      for (const rb::Track& t : *h) (t.Is3D() ? (kalman ? kalman3D : tracks3D) : (kalman ? kalman2D : tracks2D)) += 1;
    }
    fTracks3D.Add(tracks3D);
    fTracks2D.Add(tracks2D);
    fCosmicTracks.Add(cosmic);
    fKalman3D.Add(kalman3D);
    fKalman2D.Add(kalman2D);
    fLemIds.Add(static_cast<double>(Count<lem::PIDDetails>(evt)));
    fKnobWeights.Add(static_cast<double>(Count<rwgt::GENIEReweightTable>(evt)));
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
    const EnergyFigures e = fSummaryFile.empty() ? EnergyFigures{} : ReadEnergyFigures(fSummaryFile, fStart);
    char line[512];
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
                  q.interactions, q.medianCompleteness, q.medianPurityWithNoise);
    std::cout << line;
    std::snprintf(line, sizeof line,
                  "  slicing: well sliced %.2f, noise hits in the noise slice %.2f, interaction-free slices/spill %.2f\n",
                  q.wellSliced, q.noiseHitsInNoiseSlice, q.emptySlicesPerSpill);
    std::cout << line;
    if (e.read) {
      std::snprintf(line, sizeof line,
                    "  energy: calibrated/true %.2f (%zu slices)   numu CC contained reco/true %.2f, 68%% half-width "
                    "%.2f (%zu slices) (medians)\n",
                    e.calOverTrue, e.calSlices, e.numuRatio, e.numuHalfWidth, e.numuSlices);
      std::cout << line;
    } else if (!fSummaryFile.empty()) {
      std::cout << "  energy: no analysis file " << fSummaryFile << " written by this job\n";
    }
    const EnergyVerdicts energyTargets = JudgeEnergyTargets(e);
    std::cout << "  hough results " << fHoughResults.Format() << "   vertices " << fVertices.Format() << "\n";
    std::cout << "  prongs 3-D " << fProngs3D.Format() << "   2-D " << fProngs2D.Format() << "   showers "
              << fShowers.Format() << "\n";
    std::cout << "  tracks 3-D " << fTracks3D.Format() << "   2-D " << fTracks2D.Format() << "   cosmic "
              << fCosmicTracks.Format() << "\n";
    std::cout << "  kalman tracks 3-D " << fKalman3D.Format() << "   2-D " << fKalman2D.Format() << "   lem ids "
              << fLemIds.Format() << "   knob weights " << fKnobWeights.Format() << "\n";
    std::cout << "  muon ids " << fMuonIds.Format() << "   cosmic rejection " << fCosRej.Format() << "   energies "
              << fNumuE.Format() << "   track energies " << fTrackEnergies.Format() << "\n";
    std::cout << "  quasi-elastic ids " << fQePId.Format() << "   numu sandboxes " << fNumuSandbox.Format() << "\n";
    std::cout << "  electron ids " << fElectronIds.Format() << "   reclustered showers " << fReclustered.Format()
              << "   shower ids " << fShowerLIDs.Format() << "   slice shower ids " << fEventLIDs.Format() << "\n";
    std::cout << "  nue preselected " << fPreselPassed.Format() << "   veto kept " << fVetoKept.Format() << "   sandboxes "
              << fSandbox.Format() << "   michel clusters " << fMichel.Format() << "   rvp " << fRvp.Format()
              << "   nue cosmic rejection " << fNueCosRej.Format() << "\n";
    std::snprintf(line, sizeof line, "  checksum %08x\n", fSum.Value());
    std::cout << line;
    JudgeBounds(q, e, energyTargets);
    std::cout << std::flush;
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

  /// The figures of the slicing-quality analyzer on the slicer's slices and the hits they come from.
  void AddSlicingQuality(const art::Event& evt, const art::Handle<std::vector<rb::Cluster>>& sliceHandle)
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    art::PtrVector<rb::Cluster> slices;
    for (size_t i = 0; i < sliceHandle->size(); ++i) slices.push_back(art::Ptr<rb::Cluster>(sliceHandle, i));
    unsigned int noiseInNoiseSlice = 0, noiseHits = 0;
    const std::vector<slicer::SliceTruthRow> rows = slicer::SliceTruthRows(*bt, slices, noiseInNoiseSlice);
    art::Handle<std::vector<rb::CellHit>> hits;
    if (evt.getByLabel(fHitLabel, hits))
      for (size_t i = 0; i < hits->size(); ++i)
        if (bt->IsNoise(art::Ptr<rb::CellHit>(hits, i))) ++noiseHits;
    fQuality.AddSpill(rows, noiseHits, noiseInNoiseSlice);
  }

  /// Every printed figure by the name the bounds use.
  std::map<std::string, double> Figures(const slicer::SlicingQualityFigures& q, const EnergyFigures& e) const
  {
    std::map<std::string, double> f = {
        {"interactions/spill", fInteractions.Mean()}, {"particles", fParticles.Mean()},
        {"deposits", fDeposits.Mean()}, {"photon signals", fSignals.Mean()}, {"digits", fDigits.Mean()},
        {"hits", fHits.Mean()}, {"slices", fSlices.Mean()}, {"completeness", q.medianCompleteness},
        {"purity", q.medianPurityWithNoise}, {"well sliced", q.wellSliced}, {"noise hits in the noise slice", q.noiseHitsInNoiseSlice},
        {"interaction-free slices/spill", q.emptySlicesPerSpill}, {"hough results", fHoughResults.Mean()},
        {"vertices", fVertices.Mean()}, {"prongs 3-D", fProngs3D.Mean()}, {"prongs 2-D", fProngs2D.Mean()},
        {"showers", fShowers.Mean()}, {"tracks 3-D", fTracks3D.Mean()}, {"tracks 2-D", fTracks2D.Mean()},
        {"cosmic", fCosmicTracks.Mean()}, {"kalman tracks 3-D", fKalman3D.Mean()}, {"kalman tracks 2-D", fKalman2D.Mean()},
        {"lem ids", fLemIds.Mean()}, {"knob weights", fKnobWeights.Mean()}, {"muon ids", fMuonIds.Mean()},
        {"cosmic rejection", fCosRej.Mean()}, {"energies", fNumuE.Mean()}, {"track energies", fTrackEnergies.Mean()},
        {"quasi-elastic ids", fQePId.Mean()}, {"numu sandboxes", fNumuSandbox.Mean()},
        {"electron ids", fElectronIds.Mean()}, {"reclustered showers", fReclustered.Mean()},
        {"shower ids", fShowerLIDs.Mean()}, {"slice shower ids", fEventLIDs.Mean()},
        {"nue preselected", fPreselPassed.Mean()}, {"veto kept", fVetoKept.Mean()}, {"sandboxes", fSandbox.Mean()},
        {"michel clusters", fMichel.Mean()}, {"rvp", fRvp.Mean()}, {"nue cosmic rejection", fNueCosRej.Mean()}};
    if (e.read) {
      f["calibrated/true"] = e.calOverTrue;
      f["numu reco/true"] = e.numuRatio;
      f["numu 68% half-width"] = e.numuHalfWidth;
    }
    return f;
  }

  struct EnergyVerdicts {
    size_t judged = 0;
    std::vector<std::string> missed;  ///< targets missed beyond twice their error, no documented cause
  };

  /// With "CheckEnergyScale", the energy targets' lines (under the energy line): calibrated/true
  /// slice energy and the contained muon-neutrino energy; a figure out of reach for a documented
  /// cause is printed as missed with it and not counted.
  EnergyVerdicts JudgeEnergyTargets(const EnergyFigures& e) const
  {
    EnergyVerdicts v;
    if (!fCheckEnergyScale || !e.read || fEvents == 0) return v;
    const std::pair<int, const std::vector<double>*> targets[] = {{4, &e.cal}, {3, &e.numu}};
    for (const auto& [code, values] : targets) {
      ++v.judged;
      std::cout << std::flush;
      if (!util::PrintEnergyTarget(code, *values, fMinEnergyEntries, "  ")) v.missed.push_back(util::FindEnergyTarget(code)->name);
    }
    return v;
  }

  /// Prints the bounds met or missed (none judged without spills); with "StrictBounds" a missed
  /// bound, or a bound on a figure the block does not print, ends the job with an error.
  void JudgeBounds(const slicer::SlicingQualityFigures& q, const EnergyFigures& e, const EnergyVerdicts& energyTargets) const
  {
    std::vector<Bound> bounds = fBounds;
    for (const std::string& name : fNonZero) {
      Bound b;
      b.figure = name;
      b.nonZero = true;
      bounds.push_back(b);
    }
    if (fCheckEnergyScale) bounds.insert(bounds.end(), fEnergyBounds.begin(), fEnergyBounds.end());
    if (bounds.empty()) return;
    if (fEvents == 0) {
      std::cout << "  bounds: not judged (no spills)\n";
      return;
    }
    const auto figures = Figures(q, e);
    std::ostringstream missed;
    size_t nMissed = 0, total = bounds.size() + energyTargets.judged;
    for (const std::string& name : energyTargets.missed) missed << (nMissed++ ? "; " : "") << "energy target " << name;
    for (const Bound& b : bounds) {
      const auto it = figures.find(b.figure);
      char text[256];
      if (it == figures.end())
        std::snprintf(text, sizeof text, "%s not printed", b.figure.c_str());
      else if (b.nonZero && !(it->second > 0))
        std::snprintf(text, sizeof text, "%s is 0", b.figure.c_str());
      else if (it->second < b.min)
        std::snprintf(text, sizeof text, "%s %.3g below %.3g", b.figure.c_str(), it->second, b.min);
      else if (it->second > b.max)
        std::snprintf(text, sizeof text, "%s %.3g above %.3g", b.figure.c_str(), it->second, b.max);
      else
        continue;
      missed << (nMissed++ ? "; " : "") << text;
    }
    if (!fCheckEnergyScale && !fEnergyBounds.empty() && e.read)
      std::cout << "  energy bounds: not judged (CheckEnergyScale false)\n";
    if (nMissed == 0) {
      std::cout << "  bounds: all " << total << " met\n";
      return;
    }
    std::cout << "  bounds: " << nMissed << " of " << total << " missed: " << missed.str() << "\n";
    if (fStrictBounds)
      throw cet::exception("MainJobSummary") << nMissed << " of " << total
                                              << " figures of the main job miss their bounds: " << missed.str() << "\n";
  }

  std::string fDetector, fSliceLabel, fHitLabel, fKalmanLabel, fSummaryFile;
  std::vector<std::string> fNonZero;
  std::vector<Bound> fBounds, fEnergyBounds;
  bool fCheckEnergyScale;
  unsigned fMinEnergyEntries;
  bool fStrictBounds;
  std::filesystem::file_time_type fStart = std::filesystem::file_time_type::clock::now();
  unsigned long fEvents = 0;
  Tally fInteractions, fParticles, fDeposits, fEdep, fSignals, fPE, fDigits, fHits, fSlices;
  Tally fHoughResults, fVertices, fProngs3D, fProngs2D, fShowers, fTracks3D, fTracks2D, fCosmicTracks;
  Tally fKalman3D, fKalman2D, fLemIds, fKnobWeights;
  Tally fMuonIds, fCosRej, fNumuE, fTrackEnergies, fQePId, fNumuSandbox;
  Tally fElectronIds, fReclustered, fShowerLIDs, fEventLIDs;
  Tally fPreselPassed, fVetoKept, fSandbox, fMichel, fRvp, fNueCosRej;
  Checksum fSum;
  slicer::SlicingQuality fQuality;
};

}  // namespace onyxjob

DEFINE_ART_MODULE(onyxjob::MainJobSummary)
