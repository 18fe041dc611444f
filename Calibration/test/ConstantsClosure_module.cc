// Closure of fitted calibration constants on through-going muons (tracks whose lower end lies
// within 50 cm of a face): with the calibrator as configured, the XY-quality calibration hits'
// response, calibrated GeV over true deposit, is flat along the cell (10 bins of the curve
// coordinate per view, each bin with at least "MinBinHits" hits within "FlatTolerance" of the
// view's response), and their calibrated deposit equals the true one as the absolute scale
// defines it, within "DepositTolerance": the GeV/cm peak (the scale analyzer's fits) on the true
// MeV/cm peak, and the sum of calibrated over true deposits equal to that of the scale's own
// sample, the stopping muons' hits 100-220 cm from the stop. The scale sets the calibrated peak of
// that window on the true one, and a hit's light fluctuates with a long upper tail (its mode
// below its mean), so both samples' summed ratios lie above 1 by about the same amount
// (docs/calibration-response.md); the plain sums are printed. Hits without a true deposit are
// left out. PECorr/cm along the cell is printed beside it: the hits' selection (both neighbours in
// the plane hit) keeps more hits with extra deposit where the light is low, so their true MeV per
// cm, and with it a right calibration's PECorr/cm, rises towards the far end. "Figures" names a
// text file for the closure plots: one line per view and bin, "view bin w_fraction
// pecorr_per_cm_relative hits gev_over_true true_hits". "HitDump" names a text file of the
// through-going hits themselves, one line each: "view plane cell w_fraction path pe pecorr gev
// true_mev true_pe poisson_lambda read_dist".
// Prints the figures; fails the job when one is out of bounds, unless "Judge" is false (then
// the lines out of bounds end in "FAIL" and the job goes on, so that later modules print theirs).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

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

class ConstantsClosure : public art::EDAnalyzer {
  static constexpr int kBins = 10;

public:
  explicit ConstantsClosure(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fMinBinHits(p.get<int>("MinBinHits", 500)),
        fFlatTolerance(p.get<double>("FlatTolerance", 0.03)),
        fDepositTolerance(p.get<double>("DepositTolerance", 0.02)),
        fFigures(p.get<std::string>("Figures", "")),
        fJudge(p.get<bool>("Judge", true)),
        fHitDumpName(p.get<std::string>("HitDump", "")),
        fPeak("closure_peak", "", 100, 0, 5),
        fTruePeak("closure_peak_true", "", 200, 0, 5)
  {
    fPeak.SetDirectory(nullptr);
    fTruePeak.SetDirectory(nullptr);
    if (!fHitDumpName.empty()) {
      fHitDump = std::fopen(fHitDumpName.c_str(), "w");
      if (!fHitDump) throw cet::exception("ConstantsClosure") << "cannot write \"" << fHitDumpName << "\"\n";
    }
  }
  ~ConstantsClosure() override
  {
    if (fHitDump) std::fclose(fHitDump);
  }

  void analyze(const art::Event& evt) override
  {
    const art::ServiceHandle<geo::Geometry> geom;
    const art::ServiceHandle<calib::Calibrator> cal;
    const auto tracks = evt.getValidHandle<std::vector<rb::Track>>("cosmictrack");
    const art::FindManyP<caldp::PCHit> hits(tracks, evt, art::InputTag("pchits", "XY"));
    for (std::size_t t = 0; t < tracks->size(); ++t) {
      const bool stops = calib::check::StopsInside((*tracks)[t], *geom);
      const TVector3 stop = calib::check::LowerEnd((*tracks)[t]);
      for (const art::Ptr<caldp::PCHit>& h : hits.at(t)) {
        if (!(h->Path() > 0)) continue;
        const geo::PlaneGeo* pg = geom->Plane(unsigned(h->Plane()));
        const geo::CellGeo* cg = pg->Cell(h->Cell());
        const rb::RecoHit reco = calib::check::Calibrated(*h, *pg, *cal);
        if (!reco.IsCalibrated()) continue;
        const int v = pg->View() == geo::kX ? 0 : 1;
        if (stops) {
          const double dist = calib::check::DistanceFromStop(*geom, *h, stop);
          if (h->TrueMeV() > 0 && dist >= calib::check::kWindowStart && dist < calib::check::kWindowEnd)
            fWindow[v].Add(reco.GeV(), h->TrueMeV() / 1000, h->Path());
          continue;
        }
        const int bin = int(std::floor((calib::CurveW(*cg, h->W()) / (2 * cg->HalfL()) + 0.5) * kBins));
        if (bin < 0 || bin >= kBins) continue;
        if (fHitDump)
          std::fprintf(fHitDump, "%d %d %d %.4f %.3f %.1f %.3f %.6g %.4g %.4g %.4g %.1f\n", v, h->Plane(), h->Cell(),
                       calib::CurveW(*cg, h->W()) / (2 * cg->HalfL()) + 0.5, h->Path(), h->PE(), reco.PECorr(),
                       reco.GeV(), h->TrueMeV(), h->TruePE(), h->PoissonLambda(), h->ReadDist());
        Bin& s = fBin[v][bin];
        s.pecorr += reco.PECorr() / h->Path();
        ++s.n;
        if (!(h->TrueMeV() > 0)) continue;
        s.gev += reco.GeV();
        s.trueGeV += h->TrueMeV() / 1000;
        ++s.nTrue;
        fCrossing[v].Add(reco.GeV(), h->TrueMeV() / 1000, h->Path());
        fPeak.Fill(1000 * reco.GeV() / h->Path());
        fTruePeak.Fill(h->TrueMeV() / h->Path());
      }
    }
  }

  void endJob() override
  {
    FILE* fig = fFigures.empty() ? nullptr : std::fopen(fFigures.c_str(), "w");
    if (!fFigures.empty() && !fig) throw cet::exception("ConstantsClosure") << "cannot write \"" << fFigures << "\"\n";
    int bad = 0;
    for (int v = 0; v < 2; ++v) {
      double sum = 0;
      int used = 0;
      for (const Bin& s : fBin[v]) {
        if (s.n < fMinBinHits) continue;
        sum += s.pecorr / s.n;
        ++used;
      }
      const double mean = used ? sum / used : 0;
      const double ratio = fCrossing[v].Ratio();
      double worst = 0, worstPECorr = 0;
      int usedTrue = 0;
      for (int b = 0; b < kBins; ++b) {
        const Bin& s = fBin[v][b];
        const double rel = s.n >= fMinBinHits ? s.pecorr / s.n / mean : 0;
        const double response = s.trueGeV > 0 ? s.gev / s.trueGeV : 0;
        if (s.n >= fMinBinHits) worstPECorr = std::max(worstPECorr, std::abs(rel - 1));
        if (s.nTrue >= fMinBinHits && ratio > 0) {
          worst = std::max(worst, std::abs(response / ratio - 1));
          ++usedTrue;
        }
        if (fig)
          std::fprintf(fig, "%d %d %.3f %.5f %ld %.5f %ld\n", v, b, (b + 0.5) / kBins, rel, s.n, response, s.nTrue);
      }
      const bool flat = usedTrue >= 5 && worst <= fFlatTolerance;
      bad += !flat;
      std::printf("ConstantsClosure: view %d: through-going calibrated / true deposit %.4f (the scale window's %.4f), "
                  "along the cell over %d bins largest deviation %.2f %%%s; PECorr/cm %.4g, largest deviation %.2f %% "
                  "over %d bins\n",
                  v, ratio, fWindow[v].Ratio(), usedTrue, 100 * worst, flat ? "" : "  FAIL", mean, 100 * worstPECorr,
                  used);
    }
    if (fig) std::fclose(fig);
    const Sums crossing = fCrossing[0] + fCrossing[1], window = fWindow[0] + fWindow[1];
    const double relative = window.Ratio() > 0 ? crossing.Ratio() / window.Ratio() : 0;
    const double relativeError =
        relative * std::hypot(crossing.RatioError() / std::max(crossing.Ratio(), 1e-300),
                              window.RatioError() / std::max(window.Ratio(), 1e-300));
    const bool sumOk = relative > 0 && std::abs(relative - 1) <= fDepositTolerance;
    bad += !sumOk;
    std::printf("ConstantsClosure: calibrated / true deposit of the through-going hits %.4f +/- %.4f (%.6g / %.6g GeV, "
                "%ld hits), of the scale window's hits %.4f +/- %.4f (%.6g / %.6g GeV, %ld hits): through-going against "
                "the window %.4f +/- %.4f%s; true MeV/cm mean %.4g through-going, %.4g in the window\n",
                crossing.Ratio(), crossing.RatioError(), crossing.gev, crossing.trueGeV, crossing.n, window.Ratio(),
                window.RatioError(), window.gev, window.trueGeV, window.n, relative, relativeError,
                sumOk ? "" : "  FAIL", crossing.TrueMeVPerCm(), window.TrueMeVPerCm());
    double err = 0, trueErr = 0;
    const double peak = fPeak.GetEntries() > 0 ? calib::fitMEU(&fPeak, err, false) : 0;
    const double truePeak = fTruePeak.GetEntries() > 0 ? calib::fitMEU(&fTruePeak, trueErr, true) : 0;
    const double off = truePeak > 0 ? peak / truePeak - 1 : 0;
    const bool peakOk = truePeak > 0 && std::abs(off) <= fDepositTolerance;
    bad += !peakOk;
    std::printf("ConstantsClosure: through-going GeV/cm peak %.5g +/- %.2g MeV/cm against the true %.5g +/- %.2g "
                "(%+.2f %%)%s, %g hits\n",
                peak, err, truePeak, trueErr, 100 * off, peakOk ? "" : "  FAIL", fPeak.GetEntries());
    if (bad && fJudge) throw cet::exception("ConstantsClosure") << bad << " figures out of bounds\n";
  }

private:
  struct Bin {
    double pecorr = 0, gev = 0, trueGeV = 0;
    long n = 0, nTrue = 0;
  };
  /// Calibrated and true deposits of a sample of hits with truth, and their estimated path.
  struct Sums {
    double gev = 0, trueGeV = 0, path = 0, gg = 0, gt = 0, tt = 0;
    long n = 0;
    void Add(double g, double t, double p)
    {
      gev += g;
      trueGeV += t;
      path += p;
      gg += g * g;
      gt += g * t;
      tt += t * t;
      ++n;
    }
    Sums operator+(const Sums& o) const
    {
      return {gev + o.gev, trueGeV + o.trueGeV, path + o.path, gg + o.gg, gt + o.gt, tt + o.tt, n + o.n};
    }
    double Ratio() const { return trueGeV > 0 ? gev / trueGeV : 0; }
    /// Statistical error of Ratio() from the hits' scatter about it (hits taken as independent).
    double RatioError() const
    {
      const double r = Ratio();
      return trueGeV > 0 ? std::sqrt(std::max(0.0, gg - 2 * r * gt + r * r * tt)) / trueGeV : 0;
    }
    double TrueMeVPerCm() const { return path > 0 ? 1000 * trueGeV / path : 0; }
  };
  int fMinBinHits;
  double fFlatTolerance, fDepositTolerance;
  std::string fFigures;
  bool fJudge;
  std::string fHitDumpName;
  FILE* fHitDump = nullptr;
  Bin fBin[2][kBins];
  Sums fCrossing[2];  ///< through-going hits by view
  Sums fWindow[2];    ///< stopping muons' hits 100-220 cm from the stop, the absolute scale's window
  TH1D fPeak;      ///< GeV/cm (in MeV/cm) of the through-going hits with truth
  TH1D fTruePeak;  ///< their true MeV/cm
};

}  // namespace calibtest

DEFINE_ART_MODULE(calibtest::ConstantsClosure)
