// Compiled with -ffp-contract=off: the generated table files and the running check must see the
// same rounding in every build.
#include "Calibrator/func/ADCShapeFit.h"

#include <cmath>
#include <memory>

#include "TFile.h"
#include "TTree.h"
#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"

namespace calib {

namespace {

double Shape(double t, double t0, double r, double f)
{
  if (t <= t0) return 0;
  return (1 - std::exp(-(t - t0) / r)) * std::exp(-(t - t0) / f);
}

// The fit's normal equations for fixed shape values e (N = 4).
double LinearFit(const double e[4], const int16_t obs[4], double fitted[4], double& base)
{
  const double N = 4;
  double Se = 0, See = 0, So = 0, Soe = 0;
  for (int t = 0; t < 4; ++t) {
    Se += e[t];
    See += e[t] * e[t];
    So += obs[t];
    Soe += obs[t] * e[t];
  }
  const double norm = (So * Se - N * Soe) / (Se * Se - See * N);
  base = (So * See - Soe * Se) / (See * N - Se * Se);
  for (int t = 0; t < 4; ++t) fitted[t] = norm * e[t] + base;
  return norm;
}

// The unscaled shape at the four samples for every trial offset: it depends on (rise, fall) only,
// so one computation serves every fit with those times (one set per thread).
struct ShapeCache {
  double rise = -1, fall = -1;
  double e[256][4];
  const double* For(int o, double r, double f)
  {
    if (r != rise || f != fall) {
      for (int k = 0; k < 256; ++k)
        for (int t = 0; t < 4; ++t) e[k][t] = Shape(t, k / 64.0 - 1, r, f);
      rise = r;
      fall = f;
    }
    return e[o];
  }
};
thread_local ShapeCache tShapes;

}  // namespace

double GetExpectations(double t0, double riseTime, double fallTime, const int16_t obs[4], double exps[4], double& base)
{
  double e[4];
  for (int t = 0; t < 4; ++t) e[t] = Shape(t, t0, riseTime, fallTime);
  return LinearFit(e, obs, exps, base);
}

uint8_t ADCShapeFit(int16_t adc1, int16_t adc2, int16_t adc3, double riseTime, double fallTime, bool& goodTime)
{
  const int16_t obs[4] = {0, adc1, adc2, adc3};
  double best = 1e10;
  int bestOffset = 64;
  goodTime = false;
  for (int o = 0; o < 256; ++o) {
    double fitted[4], base;
    const double norm = LinearFit(tShapes.For(o, riseTime, fallTime), obs, fitted, base);
    if (norm < 0) continue;
    double chisq = 0;
    for (int t = 0; t < 4; ++t) chisq += (obs[t] - fitted[t]) * (obs[t] - fitted[t]);
    ONYX_ASSERT(chisq >= 0);
    if (chisq < best) {
      best = chisq;
      bestOffset = o;
      goodTime = true;
    }
  }
  if (bestOffset == 0 || bestOffset == 255) {
    bestOffset = 64;
    goodTime = false;
  }
  return static_cast<uint8_t>(bestOffset);
}

double PulsePeak(double r, double f)
{
  const double q = r / (r + f);
  return std::pow(q, r / f) - std::pow(q, r / f + 1);
}

ADCShapeFitTable::ADCShapeFitTable(const std::string& fname, bool isND, bool isMC)
  : fIsND(isND), fIsMC(isMC), fFileName(fname)
{
  const double period = SamplePeriod();
  fRise = (isND ? kNDRise : kFDRise) / period;
  fFall = (isND ? kNDFall : kFDFall) / period;
  fPeak = PulsePeak(fRise, fFall);
  fGood.reset();

  auto fail = [&](const char* condition, const std::string& what) {
    return cet::exception("ADCShapeFitTable") << "shape lookup file " << fname << ": " << what << "; condition \""
                                              << condition << "\" failed\n";
  };
  std::unique_ptr<TFile> f(TFile::Open(fname.c_str(), "READ"));
  if (!f || f->IsZombie()) throw fail("!f.IsZombie()", "cannot open the file");
  auto* tr = f->Get<TTree>("shape_lookup");
  if (!tr) throw fail("tr", "no tree \"shape_lookup\"");
  const long long N = tr->GetEntries();
  if (N != kNumTableEntries) throw fail("N == kNumTableEntries", std::to_string(N) + " entries, expected 8380000");
  UChar_t offset = 0;
  Bool_t good = false;
  tr->SetBranchAddress("offset", &offset);
  tr->SetBranchAddress("good", &good);
  for (int n = 0; n < kNumTableEntries; ++n) {
    tr->GetEntry(n);
    fTable[n] = offset;
    fGood[n] = good;
  }

  // A sparse part of the running check's subset, at load: a table made for the other pulse shape
  // (or damaged) stops the job here rather than at some later hit.
  for (int adc3 = 0; adc3 < kADC3Max; adc3 += 20)
    for (int adc1 = 0; adc1 < adc3; adc1 += 20)
      for (int adc2 = adc3 + kADC2RelMin; adc2 < adc3 + kADC2RelMax; adc2 += 10) {
        bool g = false;
        const int n = Index(adc1, adc2, adc3);
        if (ADCShapeFit(int16_t(adc1), int16_t(adc2), int16_t(adc3), fRise, fFall, g) != fTable[n] || g != fGood[n])
          throw fail("ADCShapeFit(adc1, adc2, adc3, riseTime, fallTime, goodTime) == offset",
                     "entry " + std::to_string(n) + " differs from a fresh fit with the " +
                       (isND ? "near" : "far") + "-detector pulse shape (a table made for another detector?)");
      }
}

double ADCShapeFitTable::TNS(double tns0, int16_t adc1, int16_t adc2, int16_t adc3, double& adcpeak, bool& goodTime,
                             double& base) const
{
  const double period = SamplePeriod();
  int offset;
  if (!InDomain(adc1, adc2, adc3)) {
    ++fNMiss;
    offset = ADCShapeFit(adc1, adc2, adc3, fRise, fFall, goodTime);
  }
  else {
    ++fNHit;
    const int n = Index(adc1, adc2, adc3);
    ONYX_ASSERT(n >= 0 && n < kNumTableEntries);
    offset = fTable[n];
    goodTime = fGood[n];
    if (adc3 % 20 == 0 && adc1 % 20 == 0 &&
        ADCShapeFit(adc1, adc2, adc3, fRise, fFall, goodTime) != offset)
      throw cet::exception("ADCShapeFitTable")
        << "shape lookup file " << fFileName << ": entry " << n << " (" << adc1 << ", " << adc2 << ", " << adc3
        << ") differs from a fresh fit; condition \"ADCShapeFit(adc1, adc2, adc3, riseTime, fallTime, goodTime) == "
           "offset\" failed\n";
  }
  if (goodTime) {
    // GetExpectations at t0 = offset / 64 - 1, with the shape values kept for the offsets.
    const int16_t obs[4] = {0, adc1, adc2, adc3};
    double exps[4];
    adcpeak = fPeak * LinearFit(tShapes.For(offset, fRise, fFall), obs, exps, base);
  }
  else {
    adcpeak = adc3;
  }
  return tns0 + (offset / 64.0 - 1) * period;
}

}  // namespace calib
