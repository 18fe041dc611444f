#include "ReadoutSim/NoiseMaker.h"

#include <algorithm>
#include <cmath>

#include "CLHEP/Random/RandGaussQ.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace rsim {

namespace {
constexpr double kElectronCharge = 1.6022e-10;  // nC
}

NoiseMaker::NoiseMaker(const fhicl::ParameterSet& pset)
  : CommonParameters(pset),
    fNumNormSamples(pset.get<int>("NumNormSamples")),
    fVoltageNoiseDensity(pset.get<double>("VoltageNoiseDensity")),
    fDetectorCapacitance(pset.get<double>("DetectorCapacitance")),
    fLeakageCurrent(pset.get<double>("LeakageCurrent")),
    fGain(pset.get<double>("Gain")),
    fFPGA_DCS_LookbackSamples(pset.get<int>("FPGA_DCS_LookbackSamples"))
{
  if (fNumNormSamples <= fFPGA_DCS_LookbackSamples)
    throw cet::exception("Configuration") << "NoiseMaker: NumNormSamples (" << fNumNormSamples
                                          << ") must be greater than FPGA_DCS_LookbackSamples ("
                                          << fFPGA_DCS_LookbackSamples << ")\n";
}

NoiseMaker::~NoiseMaker() = default;

double NoiseMaker::GetCurrentNoise(CLHEP::RandGaussQ& gauss)
{
  if (fNeedInit) Init(gauss);
  const double c = fCNew * gauss.fire() + fCLast * fLastCDraw;
  fLastCDraw = c;
  return fCurrentNoiseScale * c;
}

double NoiseMaker::GetVoltageNoise(CLHEP::RandGaussQ& gauss)
{
  if (fNeedInit) Init(gauss);
  const double v = fVNew * gauss.fire() + fVLast * fLastVDraw;
  fLastVDraw = v;
  return fVoltageNoiseScale * v;
}

void NoiseMaker::GetNoise(CLHEP::RandGaussQ& gauss, double* out, int n)
{
  if (fNeedInit) Init(gauss);
  double c = fLastCDraw, v = fLastVDraw;
  for (int k = 0; k < n; ++k) {
    c = fCNew * gauss.fire() + fCLast * c;
    v = fVNew * gauss.fire() + fVLast * v;
    out[k] = fCurrentNoiseScale * c + fVoltageNoiseScale * v;
  }
  fLastCDraw = c;
  fLastVDraw = v;
}

void NoiseMaker::ApplyDCS(const std::vector<double>& raw, std::vector<double>& out) const
{
  out.clear();
  const std::size_t L = static_cast<std::size_t>(fFPGA_DCS_LookbackSamples);
  for (std::size_t i = L; i < raw.size(); ++i) out.push_back(raw[i] - raw[i - L]);
}

double NoiseMaker::GetRMS(const std::vector<double>& trace)
{
  const double n = static_cast<double>(trace.size());
  if (n < 1) return 0;
  double sum = 0, sum2 = 0;
  for (double x : trace) {
    sum += x;
    sum2 += x * x;
  }
  const double var = sum2 / n - (sum / n) * (sum / n);
  return std::sqrt(var > 0 ? var : 0);
}

void NoiseMaker::Init(CLHEP::RandGaussQ& gauss)
{
  fNeedInit = false;
  mf::LogInfo("NoiseMaker") << "rsim::NoiseMaker Initializing...";
  fTrise = fASICRiseTime;
  fTfall = fASICFallTime;
  fTread = fClocktick * fNumClockticksPerDigitization * fFPGA_DCS_LookbackSamples;
  fCNew = fTread / (fTread + fTfall);
  fCLast = fTfall / (fTread + fTfall);
  fVNew = fTread / (fTread + fTrise);
  fVLast = fTrise / (fTread + fTrise);
  fCurrentNoiseScale = fVoltageNoiseScale = 1;
  fLastCDraw = fLastVDraw = 0;

  const double k = fLeakageCurrent / kElectronCharge * fGain * fAPDExcessNoiseFactor * 1e-9;
  std::vector<double> trace, dcs;
  trace.reserve(fNumNormSamples);
  // A component whose spread is 0 (no current, no capacitance) gets scale 0, not 0/0.
  auto scaleFor = [this](double enc, double rms) { return rms > 0 ? enc / rms / fGain : 0.0; };

  for (int i = 0; i < fNumNormSamples; ++i) trace.push_back(GetCurrentNoise(gauss));
  ApplyDCS(trace, dcs);
  double r = GetRMS(dcs);
  const double qI = std::sqrt(std::max(0.0, (2 * fTread - fTrise) * k));
  mf::LogInfo("NoiseMaker") << "rsim::NoiseMaker: equivalent noise charge (current) = " << qI << " electrons";
  fCurrentNoiseScale = scaleFor(qI, r);

  trace.clear();
  for (int i = 0; i < fNumNormSamples; ++i) trace.push_back(GetVoltageNoise(gauss));
  ApplyDCS(trace, dcs);
  r = GetRMS(dcs);
  const double qV = (fDetectorCapacitance * fVoltageNoiseDensity / kElectronCharge) / std::sqrt(2 * fTrise * 1e-9) * 1e-12;
  mf::LogInfo("NoiseMaker") << "rsim::NoiseMaker: equivalent noise charge (voltage) = " << qV << " electrons";
  fVoltageNoiseScale = scaleFor(qV, r);

  trace.clear();
  for (int i = 0; i < fNumNormSamples; ++i) trace.push_back(GetNoise(gauss) / fADCMaxPE * 4095);
  ApplyDCS(trace, dcs);
  r = GetRMS(dcs);
  fNominalThreshold = 4 * r;
  mf::LogInfo("NoiseMaker") << "rsim::NoiseMaker: nominal threshold (4*sigma_dcs) = " << fNominalThreshold;
}

void DigitiseTrace(double* trace, const CommonParameters& p, int offset, double noiseScale, NoiseMaker& noise,
                   CLHEP::RandGaussQ& gauss, bool ticksOnly)
{
  const int N = p.fNumClockticksInSpill, D = p.fNumClockticksPerDigitization;
  const double baseline = p.fASICBaselineInADCCounts, toADC = noiseScale * 4095 / p.fADCMaxPE;
  const auto finish = [](double v) {
    v = std::trunc(v);
    return v < 0 ? 0 : (v > 4095 ? 4095 : v);
  };
  // The digitisation ticks k = offset, offset + D, ... (k mod D = offset) without a division per
  // tick, their noise values drawn in one run.
  int next = offset >= 0 && offset < D ? offset : N;
  const int nTicks = next < N ? (N - 1 - next) / D + 1 : 0;
  thread_local std::vector<double> values;
  values.resize(static_cast<std::size_t>(nTicks));
  noise.GetNoise(gauss, values.data(), nTicks);
  const double* value = values.data();
  if (ticksOnly) {
    for (int k = next; k < N; k += D) trace[k] = finish(trace[k] + baseline + *value++ * toADC);
    return;
  }
  for (int k = 0; k < N; ++k) {
    if (k == next) {
      trace[k] = finish(trace[k] + baseline + *value++ * toADC);
      next += D;
    }
    else
      trace[k] = finish(trace[k] + baseline);
  }
}

}  // namespace rsim
