// The constants loop's last check: with the fitted curves and scale, the XY-quality calibration
// hits of the tracks give PECorr/cm flat along the cell (10 bins of the curve coordinate per
// view, each bin's mean within "FlatTolerance" of the view's mean over bins with at least
// "MinBinHits" hits), and the GeV/cm peak of stopping tracks' hits 100-220 cm from the stop
// equals "DEdxGeVPerCm" within "ScaleTolerance" (the peak fit of the scale analyzer). With
// "AgainstTruth" the reference is instead the peak of the same hits' true MeV per cm (the scale
// analyzer's true-peak fit), for samples whose muon energy loss is not known beforehand.
// "WindowBins" (200 over 0-5 MeV/cm) sets the calibrated window's binning: about one bin per
// PECorr/cm, as the scale analyzer bins it, keeps the peak fit's range a few bins wide.
// Tracks that stop inside and tracks that cross can be two samples of different mean PECorr/cm
// (faster muons lose more on average), and their mix changes along the cell (muons from above
// stop in the upper part of the vertical cells): each hit therefore counts relative to its own
// sample's mean over the view, so that only a slope of the calibration moves a bin; hits less
// than 100 cm from a track's stop, where the energy loss rises towards the stop, are left out of
// the bins. The plain mean of the bins is printed too. Prints the figures; fails the job
// otherwise, unless "Judge" is false (the lines out of bounds then end in "FAIL" for the caller to
// judge).
#include <cmath>
#include <cstdio>
#include <vector>

#include "Calibration/func/MEUFit.h"
#include "Calibration/test/CosmicTrackHits.h"
#include "CalibrationDataProducts/Products.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Track.h"
#include "TH1D.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calibtest {

class ScaleFlatnessCheck : public art::EDAnalyzer {
  static constexpr double kWindowStart = calib::check::kWindowStart, kWindowEnd = calib::check::kWindowEnd;

public:
  explicit ScaleFlatnessCheck(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fMinBinHits(p.get<int>("MinBinHits", 500)),
        fFlatTolerance(p.get<double>("FlatTolerance", 0.015)),
        fDEdx(p.get<double>("DEdxGeVPerCm", 0.002)),
        fScaleTolerance(p.get<double>("ScaleTolerance", 0.015)),
        fAgainstTruth(p.get<bool>("AgainstTruth", false)),
        fJudge(p.get<bool>("Judge", true)),
        fWindow("scale_window", "", p.get<int>("WindowBins", 200), 0, 5),
        fTrueWindow("scale_window_true", "", 200, 0, 5)
  {
    fWindow.SetDirectory(nullptr);
    fTrueWindow.SetDirectory(nullptr);
  }
  void analyze(const art::Event& evt) override
  {
    const art::ServiceHandle<geo::Geometry> geom;
    const art::ServiceHandle<calib::Calibrator> cal;
    const auto tracks = evt.getValidHandle<std::vector<rb::Track>>("cosmictrack");
    const art::FindManyP<caldp::PCHit> hits(tracks, evt, art::InputTag("pchits", "XY"));
    for (std::size_t t = 0; t < tracks->size(); ++t) {
      const TVector3 stop = calib::check::LowerEnd((*tracks)[t]);
      const bool stops = calib::check::StopsInside((*tracks)[t], *geom);
      for (const art::Ptr<caldp::PCHit>& h : hits.at(t)) {
        if (!(h->Path() > 0)) continue;
        const geo::PlaneGeo* pg = geom->Plane(unsigned(h->Plane()));
        const geo::CellGeo* cg = pg->Cell(h->Cell());
        const rb::RecoHit reco = calib::check::Calibrated(*h, *pg, *cal);
        if (!reco.IsCalibrated()) continue;
        const int v = pg->View() == geo::kX ? 0 : 1;
        const double cw = calib::CurveW(*cg, h->W());
        const int bin = int(std::floor((cw / (2 * cg->HalfL()) + 0.5) * 10));
        const double dist = stops ? calib::check::DistanceFromStop(*geom, *h, stop) : kWindowStart;
        if (bin >= 0 && bin < 10 && dist >= kWindowStart) {
          fSum[stops][v][bin] += reco.PECorr() / h->Path();
          ++fN[stops][v][bin];
        }
        if (!stops) continue;
        // Against truth, hits without a true deposit (events without truth) are left out.
        if (dist >= kWindowStart && dist < kWindowEnd && !(fAgainstTruth && !(h->TrueMeV() > 0))) {
          fWindow.Fill(1000 * reco.GeV() / h->Path());
          fTrueWindow.Fill(h->TrueMeV() / h->Path());
        }
      }
    }
  }
  void endJob() override
  {
    int bad = 0;
    for (int v = 0; v < 2; ++v) bad += !CheckFlatness(v);
    double err = 0, trueErr = 0;
    const double peak = calib::fitMEU(&fWindow, err, false) / 1000;
    const double reference = fAgainstTruth ? calib::fitMEU(&fTrueWindow, trueErr, true) / 1000 : fDEdx;
    const double off = (peak - reference) / reference;
    const bool ok = std::abs(off) <= fScaleTolerance;
    bad += !ok;
    if (fAgainstTruth)
      std::printf("ScaleFlatnessCheck: GeV/cm peak %.5g +/- %.2g (true %.5g +/- %.2g, off by %.2f %%), %g hits%s\n", peak,
                  err / 1000, reference, trueErr / 1000, 100 * off, fWindow.GetEntries(), ok ? "" : "  FAIL");
    else
      std::printf("ScaleFlatnessCheck: GeV/cm peak %.5g +/- %.2g (fixture %.3g, off by %.2f %%), %g hits%s\n", peak,
                  err / 1000, fDEdx, 100 * off, fWindow.GetEntries(), ok ? "" : "  FAIL");
    if (bad && fJudge) throw cet::exception("ScaleFlatnessCheck") << bad << " figures out of bounds\n";
  }

private:
  /// Prints view v's bins, relative to their sample's mean and plain; false when a bin is off.
  bool CheckFlatness(int v) const
  {
    double sampleMean[2] = {};
    for (int k = 0; k < 2; ++k) {
      double sum = 0;
      long n = 0;
      for (int b = 0; b < 10; ++b) {
        sum += fSum[k][v][b];
        n += fN[k][v][b];
      }
      sampleMean[k] = n ? sum / n : 0;
    }
    std::vector<int> bins;
    double relative[10] = {}, plain[10] = {};
    long hits[10] = {};
    for (int b = 0; b < 10; ++b) {
      double rel = 0, sum = 0;
      for (int k = 0; k < 2; ++k) {
        hits[b] += fN[k][v][b];
        sum += fSum[k][v][b];
        if (fN[k][v][b]) rel += fSum[k][v][b] / sampleMean[k];
      }
      if (hits[b] < fMinBinHits) continue;
      bins.push_back(b);
      relative[b] = rel / hits[b];
      plain[b] = sum / hits[b];
    }
    if (bins.size() < 5) {
      std::printf("ScaleFlatnessCheck: view %d has %zu bins of %d hits or more  FAIL\n", v, bins.size(), fMinBinHits);
      return false;
    }
    const auto meanOf = [&bins](const double* x) {
      double sum = 0;
      for (const int b : bins) sum += x[b];
      return sum / double(bins.size());
    };
    const double relMean = meanOf(relative), plainMean = meanOf(plain);
    double worst = 0, plainWorst = 0;
    for (const int b : bins) {
      worst = std::max(worst, std::abs(relative[b] / relMean - 1));
      plainWorst = std::max(plainWorst, std::abs(plain[b] / plainMean - 1));
    }
    const bool ok = worst <= fFlatTolerance;
    std::printf("ScaleFlatnessCheck: view %d: PECorr/cm %.4g over %zu bins (stopping tracks %.4g, crossing %.4g), "
                "largest deviation %.2f %% (%.2f %% without the samples' means)%s\n",
                v, plainMean, bins.size(), sampleMean[1], sampleMean[0], 100 * worst, 100 * plainWorst, ok ? "" : "  FAIL");
    std::printf("ScaleFlatnessCheck: view %d bins (far end first), mean / view mean, plain mean / view mean and hits:", v);
    for (int b = 0; b < 10; ++b)
      if (hits[b] >= fMinBinHits) std::printf(" %.4f %.4f (%ld)", relative[b] / relMean, plain[b] / plainMean, hits[b]);
      else std::printf(" - (%ld)", hits[b]);
    std::printf("\n");
    return ok;
  }

  int fMinBinHits;
  double fFlatTolerance, fDEdx, fScaleTolerance;
  bool fAgainstTruth;  ///< reference: the true MeV/cm peak of the same hits, not fDEdx
  bool fJudge;
  double fSum[2][2][10] = {};  ///< PECorr/cm summed by [stops inside][view][bin]
  long fN[2][2][10] = {};
  TH1D fWindow;      ///< MeV/cm of window hits
  TH1D fTrueWindow;  ///< their true MeV/cm
};

}  // namespace calibtest

DEFINE_ART_MODULE(calibtest::ScaleFlatnessCheck)
