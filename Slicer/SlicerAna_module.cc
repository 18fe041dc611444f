// slicer::SlicerAna: describes every slice of every event (size, extent in plane, cell and time
// and, for simulated events, how well it matches the generator interactions through the
// back-tracking service) in the tree "SlicerAna" (one entry per event, per-slice vectors) and
// 26 histograms of the histogram file. At the end of a simulation job it prints the number of
// good slices ("FOM: ") and derives the efficiency versus visible energy.
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>


#include "Calibrator/Calibrator.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "Simulation/Particle.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "TH1F.h"
#include "TH2F.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

namespace {
constexpr int kNMatch = 5;

/// A square root that takes an argument rounded below zero as zero.
double SafeSqrt(double x) { return x > 0 ? std::sqrt(x) : 0.0; }

bool IsMichel(const sim::Particle& p) { return p.PdgCode() == 11 && p.Process() == "Decay"; }
}  // namespace

class SlicerAna : public art::EDAnalyzer {
public:
  explicit SlicerAna(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

  /// The matches of one slice: the entries of its truth-table row with purity above 0, highest
  /// purity first, equal purities in table order.
  static std::vector<cheat::NeutrinoEffPur> sortEffPur(const std::vector<cheat::NeutrinoEffPur>& row);

private:
  void ClearVectors();

  std::string fSlicerLabel;
  bool fIsMC = false;
  unsigned int NgoodSL = 0;

  TTree* fTree = nullptr;
  int fRun = 0, fSubrun = 0, fEvent = 0;
  int fNumNoise = 0, fNumSlice = 0;
  int fNumNuFLSHitALL = 0, fNumNuCellHitALL = 0, fNumNuCellHit = 0;
  int fNumMCTFLSHitALL = 0, fNumMCTCellHitALL = 0, fNumMCTCellHit = 0;

  std::vector<unsigned int> fIsNoise;
  std::vector<int> fNumHitsX, fNumHitsY;
  std::vector<double> fslE;
  std::vector<float> fslPE;
  std::vector<double> fPave, fTave, fCXave, fCYave, fPsd, fTsd, fCXsd, fCYsd;
  std::vector<double> fPhi, fThi, fCXhi, fCYhi, fPlo, fTlo, fCXlo, fCYlo;
  std::array<std::vector<float>, kNMatch> fNuX, fNuY, fNuZ, fNuE;
  std::array<std::vector<int>, kNMatch> fNuPdg, fNuCCNC, fNuIntType;
  std::array<std::vector<double>, kNMatch> fNuVisEsl, fNuVisEtot, fNuEff, fNuPur;
  std::vector<int> fPdgPartMost, fNumMatches;
  std::vector<unsigned int> fIsMichelPrimary, fIsMichelPresent, fIsLateSlice;
  std::vector<double> fPercentNoise, fPercentNoiseByPE;

  TH1F *fNumNu = nullptr, *fNumMCT = nullptr, *fNumSlices = nullptr;
  TH2F* fNumMCTSlices = nullptr;
  TH1F *fNumNoiseH = nullptr, *fNumHits = nullptr, *fNumHitsNoise = nullptr, *fComp = nullptr, *fPur = nullptr;
  TH2F* fCompPur = nullptr;
  TH1F *fCompNoise = nullptr, *fPurNoise = nullptr;
  std::unique_ptr<TH1F> fNSvsVE, fNGvsVE;  // working histograms, not written
  TH1F* fEffVsVisE = nullptr;
  TH2F *fPCXave = nullptr, *fPCYave = nullptr;
  TH1F* fTaveH = nullptr;
  TH2F *fPCXdiff = nullptr, *fPCYdiff = nullptr;
  TH1F *fTsdH = nullptr, *fSlDur = nullptr;
  TH2F *fPCXaveNoise = nullptr, *fPCYaveNoise = nullptr;
  TH1F *fTaveNoise = nullptr, *fEvtNoiseFraction = nullptr, *fTres = nullptr, *fTresNoise = nullptr;
};

SlicerAna::SlicerAna(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
}

void SlicerAna::reconfigure(const fhicl::ParameterSet& pset)
{
  fSlicerLabel = pset.get<std::string>("SlicerLabel");
  fIsMC = pset.get<bool>("IsMC");
}

void SlicerAna::beginJob()
{
  NgoodSL = 0;
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("SlicerAna", "Slicer Analysis Tree");
  auto branch = [&](const char* name, auto* address) { fTree->Branch(name, address, 32000, 99); };
  branch("run", &fRun);
  branch("subrun", &fSubrun);
  branch("event", &fEvent);
  branch("NumNoise", &fNumNoise);
  branch("NumSlice", &fNumSlice);
  branch("NumNuFLSHitALL", &fNumNuFLSHitALL);
  branch("NumNuCellHitALL", &fNumNuCellHitALL);
  branch("NumNuCellHit", &fNumNuCellHit);
  branch("NumMCTFLSHitALL", &fNumMCTFLSHitALL);
  branch("NumMCTCellHitALL", &fNumMCTCellHitALL);
  branch("NumMCTCellHit", &fNumMCTCellHit);
  branch("IsNoise", &fIsNoise);
  branch("NumHitsX", &fNumHitsX);
  branch("NumHitsY", &fNumHitsY);
  branch("slE", &fslE);
  branch("slPE", &fslPE);
  branch("Pave", &fPave);
  branch("Tave", &fTave);
  branch("CXave", &fCXave);
  branch("CYave", &fCYave);
  branch("Psd", &fPsd);
  branch("Tsd", &fTsd);
  branch("CXsd", &fCXsd);
  branch("CYsd", &fCYsd);
  branch("Phi", &fPhi);
  branch("Thi", &fThi);
  branch("CXhi", &fCXhi);
  branch("CYhi", &fCYhi);
  branch("Plo", &fPlo);
  branch("Tlo", &fTlo);
  branch("CXlo", &fCXlo);
  branch("CYlo", &fCYlo);
  for (int k = 0; k < kNMatch; ++k) {
    const std::string nu = "nu" + std::to_string(k + 1);
    branch((nu + "X").c_str(), &fNuX[k]);
    branch((nu + "Y").c_str(), &fNuY[k]);
    branch((nu + "Z").c_str(), &fNuZ[k]);
    branch((nu + "E").c_str(), &fNuE[k]);
  }
  for (int k = 0; k < kNMatch; ++k) {
    const std::string nu = "nu" + std::to_string(k + 1);
    branch((nu + "pdg").c_str(), &fNuPdg[k]);
    branch((nu + "CCNC").c_str(), &fNuCCNC[k]);
    branch((nu + "IntType").c_str(), &fNuIntType[k]);
    branch((nu + "VisEsl").c_str(), &fNuVisEsl[k]);
    branch((nu + "VisEtot").c_str(), &fNuVisEtot[k]);
  }
  branch("pdgPartMost", &fPdgPartMost);
  branch("NumMatches", &fNumMatches);
  for (int k = 0; k < kNMatch; ++k) {
    const std::string nu = "nu" + std::to_string(k + 1);
    branch((nu + "Eff").c_str(), &fNuEff[k]);
    branch((nu + "Pur").c_str(), &fNuPur[k]);
  }
  branch("IsMichelPrimary", &fIsMichelPrimary);
  branch("IsMichelPresent", &fIsMichelPresent);
  branch("IsLateSlice", &fIsLateSlice);
  branch("PercentNoise", &fPercentNoise);
  branch("PercentNoiseByPE", &fPercentNoiseByPE);

  fNumNu = tfs->make<TH1F>("fNumNu", "# of Nu;# of nu;count", 101, -0.5, 100.5);
  fNumMCT = tfs->make<TH1F>("fNumMCT", "# of MCTruths;# of MCT;count", 201, -0.5, 200.5);
  fNumSlices = tfs->make<TH1F>("fNumSlices", "# of non-noise slices;# of non-noise slices;count", 101, -0.5, 100.5);
  fNumMCTSlices = tfs->make<TH2F>("fNumMCTSlices",
                                  "# of MCTruths that contributed to non-noise slices vs. # of non-noise slices;# of MCT;# of slices",
                                  101, -0.5, 100.5, 101, -0.5, 100.5);
  fNumNoiseH = tfs->make<TH1F>("fNumNoise", "# of noise slices;# of noise slices;count", 21, -0.5, 20.5);
  fNumHits = tfs->make<TH1F>("fNumHits", "# of hits per non-noise slice;# of hits;count", 500, 0, 5000);
  fNumHitsNoise = tfs->make<TH1F>("fNumHitsNoise", "# of hits in the noise slice;# of hits;count", 500, 0, 5000);
  fComp = tfs->make<TH1F>("fComp", "Completeness for most pure MCTruth in slice; completeness; count", 101, -0.005, 1.005);
  fPur = tfs->make<TH1F>("fPur", "Purity for most pure MCTruth in slice; purity; count", 101, -0.005, 1.005);
  fCompPur = tfs->make<TH2F>("fCompPur", "Completeness/Purity for 'most pure' MCTruth by slice;Pur;Comp", 101, -0.005,
                             1.005, 101, -0.005, 1.005);
  fCompNoise = tfs->make<TH1F>("fCompNoise", "Completeness for all MCTruths in NOISE slice; completeness; count", 101,
                               -0.005, 1.005);
  fPurNoise = tfs->make<TH1F>("fPurNoise", "Purity for all MCTruths in NOISE slice; purity; count", 101, -0.005, 1.005);
  fNSvsVE = std::make_unique<TH1F>("fNSvsVE", "number of slices vs. VisE", 80, 0, 20);
  fNSvsVE->SetDirectory(nullptr);
  fNGvsVE = std::make_unique<TH1F>("fNGvsVE", "number of good slices vs. VisE", 80, 0, 20);
  fNGvsVE->SetDirectory(nullptr);
  fEffVsVisE = tfs->make<TH1F>(
      "fEffVsVisE", "Efficiency vs. visible energy of best matched MCTruth for all non-noise slices;VisE [GeV];eff", 80, 0, 20);
  fPCXave = tfs->make<TH2F>("fPCXave", "ave hit plane vs. ave hit X cell;plane;X cell", 660, -20, 1300, 255, -10, 500);
  fPCYave = tfs->make<TH2F>("fPCYave", "ave hit plane vs. ave hit Y cell;plane;Y cell", 660, -20, 1300, 255, -10, 500);
  fTaveH = tfs->make<TH1F>("fTave", "ave hit time per slice; time [ns]; count", 10000, 0, 500000);
  fPCXdiff = tfs->make<TH2F>("fPCXdiff", "diff btwn hi and lo for plane vs X cell per slice;delta plane;delta X cell", 500,
                             0, 1000, 250, 0, 500);
  fPCYdiff = tfs->make<TH2F>("fPCYdiff", "diff btwn hi and lo for plane vs Y cell per slice;delta plane;delta Y cell", 500,
                             0, 1000, 250, 0, 500);
  fTsdH = tfs->make<TH1F>("fTsd", "st. dev. of  hit time per slice; sigma time [ns]; count", 500000, 0, 500000);
  fSlDur = tfs->make<TH1F>("fSlDur", "Slice Duration (last hit time - first hit time);deltaT [ns];count", 200, 0, 2000);
  fPCXaveNoise = tfs->make<TH2F>("fPCXaveNoise", "ave hit plane vs. ave hit X cell (noise slice);plane;X cell", 660, -20,
                                 1300, 255, -10, 500);
  fPCYaveNoise = tfs->make<TH2F>("fPCYaveNoise", "ave hit plane vs. ave hit Y cell (noise slice);plane;Y cell", 660, -20,
                                 1300, 255, -10, 500);
  fTaveNoise = tfs->make<TH1F>("fTaveNoise", "ave hit time per slice (noise slice); time [ns]; count", 10000, 0, 500000);
  fEvtNoiseFraction = tfs->make<TH1F>("fEvtNoiseFraction", "Fraction of all hits in the noise slice; noise fraction; count",
                                      10000, 0, 1.0001);
  fTres = tfs->make<TH1F>("fTres", "Computed timing resolution for hits in non-noise slices;time [ns];count", 500, 0, 500);
  fTresNoise = tfs->make<TH1F>("fTresNoise", "Computed timing resolution for hits in the noise slice;time [ns];count", 500,
                               0, 500);
}

void SlicerAna::ClearVectors()
{
  for (auto* v : {&fIsNoise, &fIsMichelPrimary, &fIsMichelPresent, &fIsLateSlice}) v->clear();
  for (auto* v : {&fNumHitsX, &fNumHitsY, &fPdgPartMost, &fNumMatches}) v->clear();
  for (auto* v : {&fslE, &fPave, &fTave, &fCXave, &fCYave, &fPsd, &fTsd, &fCXsd, &fCYsd, &fPhi, &fThi, &fCXhi, &fCYhi,
                  &fPlo, &fTlo, &fCXlo, &fCYlo, &fPercentNoise, &fPercentNoiseByPE})
    v->clear();
  fslPE.clear();
  for (int k = 0; k < kNMatch; ++k) {
    for (auto* v : {&fNuX[k], &fNuY[k], &fNuZ[k], &fNuE[k]}) v->clear();
    for (auto* v : {&fNuPdg[k], &fNuCCNC[k], &fNuIntType[k]}) v->clear();
    for (auto* v : {&fNuVisEsl[k], &fNuVisEtot[k], &fNuEff[k], &fNuPur[k]}) v->clear();
  }
}

std::vector<cheat::NeutrinoEffPur> SlicerAna::sortEffPur(const std::vector<cheat::NeutrinoEffPur>& row)
{
  std::vector<cheat::NeutrinoEffPur> out;
  for (const auto& e : row)
    if (e.purity > 0) out.push_back(e);
  std::stable_sort(out.begin(), out.end(), cheat::NeutrinoEffPur::sort_pur);
  return out;
}

void SlicerAna::analyze(const art::Event& evt)
{
  ClearVectors();
  int nonNoise = 0;
  double noiseHits = 0, allHits = 0;

  auto sliceHandle = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
  art::ServiceHandle<cheat::BackTracker> bt;
  art::ServiceHandle<calib::Calibrator> calibrator;
  art::PtrVector<rb::Cluster> slices;
  for (size_t i = 0; i < sliceHandle->size(); ++i) slices.push_back(art::Ptr<rb::Cluster>(sliceHandle, i));

  std::vector<std::vector<cheat::NeutrinoEffPur>> table;
  if (fIsMC) table = bt->SlicesToMCTruthsTable(slices);
  using TruthSet = std::set<art::Ptr<simb::MCTruth>>;
  TruthSet nuFLS, nuCellAll, nuCell, mctFLS, mctCellAll, mctCell;

  fRun = evt.run();
  fSubrun = evt.subRun();
  fEvent = evt.event();

  for (size_t s = 0; s < slices.size(); ++s) {
    const rb::Cluster& slice = *slices[s];
    const bool isNoise = slice.IsNoise();
    const int nXList = slice.NXCell(), nYList = slice.NYCell();
    if (!isNoise) ++nonNoise;

    float slPE = 0;
    double pSum = 0, tSum = 0, p2Sum = 0, t2Sum = 0, xSum = 0, x2Sum = 0, ySum = 0, y2Sum = 0;
    unsigned int nX = 0, nY = 0;
    double pHi = -1000000, tHi = -1000000, cxHi = -1000000, cyHi = -1000000;
    double pLo = 1000000, tLo = 1000000, cxLo = 1000000, cyLo = 1000000;
    for (unsigned int i = 0; i < slice.NCell(); ++i) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(i);
      (isNoise ? fTresNoise : fTres)->Fill(calibrator->GetTimeRes(*hit));
      const double t = hit->TNS() / 1000.0;  // µs
      slPE += hit->PE();
      const unsigned int plane = hit->Plane();
      pSum += plane;
      tSum += t;
      p2Sum += plane * plane;
      t2Sum += t * t;
      pHi = std::max(pHi, double(plane));
      pLo = std::min(pLo, double(plane));
      tHi = std::max(tHi, double(hit->TNS()));
      tLo = std::min(tLo, double(hit->TNS()));
      const double cell = hit->Cell();
      if (hit->View() == geo::kX) {
        xSum += cell;
        x2Sum += cell * cell;
        ++nX;
        cxHi = std::max(cxHi, cell);
        cxLo = std::min(cxLo, cell);
      }
      else if (hit->View() == geo::kY) {
        ySum += cell;
        y2Sum += cell * cell;
        ++nY;
        cyHi = std::max(cyHi, cell);
        cyLo = std::min(cyLo, cell);
      }
      else {
        xSum = ySum = 1e9;
      }
    }
    double pAve, tAve, pSd, tSd, cxAve = -100, cxSd = -100, cyAve = -100, cySd = -100;
    if (nX == 0 && nY == 0) {
      pAve = tAve = pSd = tSd = -100;
    }
    else {
      const double n = nX + nY;
      pAve = pSum / n;
      tAve = tSum / n;
      pSd = SafeSqrt(p2Sum / n - pAve * pAve);
      tSd = SafeSqrt(t2Sum / n - tAve * tAve);
      tAve *= 1000;
      tSd *= 1000;
    }
    if (nX != 0) {
      cxAve = xSum / nX;
      cxSd = SafeSqrt(x2Sum / nX - cxAve * cxAve);
    }
    if (nY != 0) {
      cyAve = ySum / nY;
      cySd = SafeSqrt(y2Sum / nY - cyAve * cyAve);
    }

    std::array<float, kNMatch> nuX{}, nuY{}, nuZ{}, nuE;
    std::array<int, kNMatch> nuPdg{}, nuCCNC, nuIntType{};
    std::array<double, kNMatch> nuVisEsl, nuVisEtot, nuEff{}, nuPur{};
    nuE.fill(-1);
    nuCCNC.fill(-1);
    nuVisEsl.fill(-1);
    nuVisEtot.fill(-1);
    int pdgPartMost = 0, numMatches = 0;
    unsigned int michelPrimary = 0, michelPresent = 0, lateSlice = 0;
    double percentNoise = -1, percentNoiseByPE = -1;

    if (fIsMC) {
      // Without truth the service may answer with fewer rows than slices: no matches then.
      const std::vector<cheat::NeutrinoEffPur> matches =
          s < table.size() ? sortEffPur(table[s]) : std::vector<cheat::NeutrinoEffPur>{};
      if (!matches.empty()) {
        for (const auto& m : matches) {
          if (isNoise) {
            fCompNoise->Fill(m.efficiency);
            fPurNoise->Fill(m.purity);
          }
          mctCellAll.insert(m.neutrinoInt);
          if (m.neutrinoInt->NeutrinoSet()) nuCellAll.insert(m.neutrinoInt);
          if (!isNoise) {
            mctCell.insert(m.neutrinoInt);
            if (m.neutrinoInt->NeutrinoSet()) nuCell.insert(m.neutrinoInt);
          }
        }
        for (int k = 0; k < kNMatch && k < static_cast<int>(matches.size()); ++k) {
          const cheat::NeutrinoEffPur& m = matches[k];
          if (m.neutrinoInt->NeutrinoSet()) {
            const simb::MCNeutrino& nu = m.neutrinoInt->GetNeutrino();
            nuX[k] = static_cast<float>(nu.Nu().Vx(0));
            nuY[k] = static_cast<float>(nu.Nu().Vy(0));
            nuZ[k] = static_cast<float>(nu.Nu().Vz(0));
            nuE[k] = static_cast<float>(nu.Nu().E(0));
            nuPdg[k] = nu.Nu().PdgCode();
            nuCCNC[k] = nu.CCNC();
            nuIntType[k] = nu.InteractionType();
          }
          nuEff[k] = m.efficiency;
          nuPur[k] = m.purity;
          nuVisEsl[k] = m.energySlice;
          nuVisEtot[k] = m.energyTotal;
        }
      }
      numMatches = static_cast<int>(matches.size());

      const art::PtrVector<rb::CellHit> sliceHits = slice.AllCells();
      const std::vector<const sim::Particle*> particles = bt->HitsToParticle(sliceHits);
      if (!particles.empty()) {
        pdgPartMost = particles.front()->PdgCode();
        michelPrimary = IsMichel(*particles.front()) ? 1 : 0;
        michelPresent = std::any_of(particles.begin(), particles.end(), [](const sim::Particle* p) { return IsMichel(*p); });
      }
      if (!matches.empty() && matches.front().neutrinoInt->NParticles() > 0)
        lateSlice = matches.front().neutrinoInt->GetParticle(0).T(0) - tAve > 200 ? 1 : 0;
      if (nXList > 2 && nYList > 2 && nuEff[0] >= 0.9 && nuPur[0] >= 0.9) ++NgoodSL;

      double nHits = 0, nNoise = 0, pe = 0, peNoise = 0;
      for (const auto& h : sliceHits) {
        ++nHits;
        pe += h->PE();
        if (bt->IsNoise(h)) {
          ++nNoise;
          peNoise += h->PE();
        }
      }
      // A slice without hits (or without light) has no fraction: the values stay at -1.
      if (nHits > 0) percentNoise = nNoise / nHits;
      if (pe > 0) percentNoiseByPE = peNoise / pe;
    }

    fIsNoise.push_back(isNoise ? 1 : 0);
    fNumHitsX.push_back(nXList);
    fNumHitsY.push_back(nYList);
    fslE.push_back(0);
    fslPE.push_back(slPE);
    fPave.push_back(pAve);
    fTave.push_back(tAve);
    fCXave.push_back(cxAve);
    fCYave.push_back(cyAve);
    fPsd.push_back(pSd);
    fTsd.push_back(tSd);
    fCXsd.push_back(cxSd);
    fCYsd.push_back(cySd);
    fPhi.push_back(pHi);
    fThi.push_back(tHi);
    fCXhi.push_back(cxHi);
    fCYhi.push_back(cyHi);
    fPlo.push_back(pLo);
    fTlo.push_back(tLo);
    fCXlo.push_back(cxLo);
    fCYlo.push_back(cyLo);
    for (int k = 0; k < kNMatch; ++k) {
      fNuX[k].push_back(nuX[k]);
      fNuY[k].push_back(nuY[k]);
      fNuZ[k].push_back(nuZ[k]);
      fNuE[k].push_back(nuE[k]);
      fNuPdg[k].push_back(nuPdg[k]);
      fNuCCNC[k].push_back(nuCCNC[k]);
      fNuIntType[k].push_back(nuIntType[k]);
      fNuVisEsl[k].push_back(nuVisEsl[k]);
      fNuVisEtot[k].push_back(nuVisEtot[k]);
      fNuEff[k].push_back(nuEff[k]);
      fNuPur[k].push_back(nuPur[k]);
    }
    fPdgPartMost.push_back(pdgPartMost);
    fNumMatches.push_back(numMatches);
    fIsMichelPrimary.push_back(michelPrimary);
    fIsMichelPresent.push_back(michelPresent);
    fIsLateSlice.push_back(lateSlice);
    fPercentNoise.push_back(percentNoise);
    fPercentNoiseByPE.push_back(percentNoiseByPE);

    const int nHits = nXList + nYList;
    if (isNoise) {
      if (nHits == 0) std::cout << "\n\nEmpty Noise Slice!   " << evt.id() << "\n\n\n";
      fNumHitsNoise->Fill(nHits);
      fPCXaveNoise->Fill(pAve, cxAve);
      fPCYaveNoise->Fill(pAve, cyAve);
      fTaveNoise->Fill(tAve);
      noiseHits += nHits;
      allHits += nHits;
    }
    else {
      fNumHits->Fill(nHits);
      fComp->Fill(nuEff[0]);
      fPur->Fill(nuPur[0]);
      fCompPur->Fill(nuPur[0], nuEff[0]);
      fPCXave->Fill(pAve, cxAve);
      fPCYave->Fill(pAve, cyAve);
      fPCXdiff->Fill(pHi - pLo, cxHi - cxLo);
      fPCYdiff->Fill(pHi - pLo, cyHi - cyLo);
      fTaveH->Fill(tAve);
      fTsdH->Fill(tSd);
      fSlDur->Fill(tHi - tLo);
      allHits += nHits;
      if (fIsMC) {
        fNSvsVE->Fill(nuVisEtot[0]);
        if (nuEff[0] >= 0.9 && nuPur[0] >= 0.9) fNGvsVE->Fill(nuVisEtot[0]);
      }
    }
  }

  if (fIsMC) {
    auto particles = evt.getValidHandle<std::vector<sim::Particle>>("geantgen");
    art::FindManyP<simb::MCTruth> truthOf(particles, evt, "geantgen");
    if (!truthOf.isValid())
      throw art::Exception(art::errors::ProductNotFound)
          << "SlicerAna: no association of the \"geantgen\" particles with simb::MCTruth\n";
    for (size_t p = 0; p < particles->size(); ++p)
      for (const auto& mct : truthOf.at(p)) {
        mctFLS.insert(mct);
        if (mct->NeutrinoSet()) nuFLS.insert(mct);
      }
  }

  fNumNu->Fill(nuFLS.size());
  fNumMCT->Fill(mctFLS.size());
  fNumSlice = nonNoise;
  fNumSlices->Fill(fNumSlice);
  fNumMCTSlices->Fill(mctCell.size(), fNumSlice);
  fNumNoise = static_cast<int>(slices.size()) - fNumSlice;
  fNumNoiseH->Fill(fNumNoise);
  fNumNuFLSHitALL = nuFLS.size();
  fNumNuCellHitALL = nuCellAll.size();
  fNumNuCellHit = nuCell.size();
  fNumMCTFLSHitALL = mctFLS.size();
  fNumMCTCellHitALL = mctCellAll.size();
  fNumMCTCellHit = mctCell.size();
  // An event without slice hits has no noise fraction.
  if (allHits > 0) fEvtNoiseFraction->Fill(noiseHits / allHits);
  fTree->Fill();
}

void SlicerAna::endJob()
{
  if (!fIsMC) return;
  std::cout << "FOM: " << NgoodSL << "\n========== End Job ==========\n\n";
  for (int i = 1; i <= fNSvsVE->GetNbinsX(); ++i) {
    const double n = fNSvsVE->GetBinContent(i);
    if (n != 0) fEffVsVisE->Fill(fNSvsVE->GetBinCenter(i), fNGvsVE->GetBinContent(i) / n);
  }
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::SlicerAna)
