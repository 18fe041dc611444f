// hme::HMatrixMaker: makes the project's H-matrix files. Over a sample of simulated single
// electrons it builds the 21-, 42- and 55-entry fraction vectors of the truth-matched electron
// hits of each event's largest slice (the study's fraction builder), accumulates their means and
// covariances, and at the end of the job writes three pseudo-inverted covariances (n x n numbers,
// row by row) and three means files (n numbers), %.17g, whitespace-separated.
#include <cmath>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "HMatrixE/func/HMatrix.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace hme {

class HMatrixMaker : public art::EDAnalyzer {
 public:
  explicit HMatrixMaker(const fhicl::ParameterSet& pset);
  void analyze(const art::Event& evt) override;
  void endJob() override;

 private:
  std::string fSliceLabel, fOutputDir, fSuffix;
  double fTolerance;
  Moments fLong{kLongBins}, fTrans{kTransBins}, fComb{kCombBins};
  long fEvents = 0, fUsed = 0;
};

HMatrixMaker::HMatrixMaker(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fSliceLabel(pset.get<std::string>("SliceLabel", "slicer")),
      fOutputDir(pset.get<std::string>("OutputDir", ".")),
      fSuffix(pset.get<std::string>("Suffix", "fd")),
      fTolerance(pset.get<double>("Tolerance", 1e-10)) {}

void HMatrixMaker::analyze(const art::Event& evt) {
  ++fEvents;
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  int largest = -1;
  unsigned most = 0;
  for (unsigned i = 0; i < slices->size(); ++i)
    if (!(*slices)[i].IsNoise() && (*slices)[i].NCell() > most) most = (*slices)[i].NCell(), largest = static_cast<int>(i);
  if (largest < 0) return;
  const rb::Cluster& slice = (*slices)[static_cast<unsigned>(largest)];
  art::ServiceHandle<calib::Calibrator> cal;
  art::ServiceHandle<cheat::BackTracker> bt;
  const double wx = slice.NXCell() > 0 ? slice.W(slice.XCell(0).get()) : 0;
  const double wy = slice.NYCell() > 0 ? slice.W(slice.YCell(0).get()) : 0;
  std::vector<int> planes, cells;
  std::vector<double> energies;
  for (unsigned k = 0; k < slice.NCell(); ++k) {
    const art::Ptr<rb::CellHit> h = slice.Cell(k);
    const rb::RecoHit r = cal->MakeRecoHit(*h, h->View() == geo::kX ? wx : wy);
    if (!r.IsCalibrated()) continue;
    const sim::Particle* p = bt->HitToParticle(h, true);
    if (p == nullptr || std::abs(p->PdgCode()) != 11) continue;
    planes.push_back(h->Plane());
    cells.push_back(h->Cell());
    energies.push_back(r.PECorr());
  }
  const Fractions f = BuildFractions(planes, cells, energies);
  if (f.empty || f.etot == 0) return;
  ++fUsed;
  fLong.Add(f.L.data());
  fTrans.Add(f.T.data());
  fComb.Add(f.C.data());
}

void HMatrixMaker::endJob() {
  const auto write = [&](const char* kind, const Moments& m, int n) {
    const std::string base = fOutputDir + "/hmatrix_" + kind;
    WriteNumbers(base + "_" + fSuffix + ".txt", PseudoInverse(m.Covariance(), n, fTolerance), static_cast<std::size_t>(n));
    WriteNumbers(base + "_means_" + fSuffix + ".txt", m.Means(), static_cast<std::size_t>(n));
  };
  write("long", fLong, kLongBins);
  write("trans", fTrans, kTransBins);
  write("comb", fComb, kCombBins);
  mf::LogInfo("HMatrixMaker") << "H-matrix files written to " << fOutputDir << " from " << fUsed << " of " << fEvents
                              << " events";
}

}  // namespace hme

DEFINE_ART_MODULE(hme::HMatrixMaker)
