// Writes the detector-response data files of photon transport and the readout simulation from
// documented models (docs/detector-response.md):
//   <out>/PhotonTransport/data/collection-rate-{fd,nd}.root   TH2D "dT_dZ_CollectionRate"
//   <out>/PhotonTransport/data/fiber-smearing.root             TH1D "Dt_per_z"
//   <out>/ReadoutSim/data/empty-cell-noise-{fd,nd}.root        TH3D "noise/h3_adc0adc1adc2"
//   <out>/ReadoutSim/data/gains-{fd,nd}.root                   TH1D "gains"
//   <out>/ReadoutSim/data/thresholds-{fd,nd}.root              TH1D "thresholds"
// Usage: make_detector_response_files <output directory> <settings.fcl> [quiet digitisations per detector]
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "ReadoutSim/FPGAAlgorithms.h"
#include "ReadoutSim/NoiseMaker.h"

#include "CLHEP/Random/JamesRandom.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TH3D.h"
#include "cetlib/filepath_maker.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

constexpr double kSpeedOfLight = 29.9792458;  // cm/ns

void MakeDirs(const std::string& path)
{
  for (std::size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

void Save(const std::string& path, TObject& object, const char* dir = nullptr)
{
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "RECREATE"));
  if (!file || file->IsZombie()) throw cet::exception("FileNotOpen") << "cannot create " << path;
  TDirectory* target = file.get();
  if (dir != nullptr) target = file->mkdir(dir);
  target->WriteTObject(&object);
  file->Close();
}

// Capture model: the fibre collects light emitted at offset x (cm) along the cell with a
// probability falling as exp(-x / 6 cm); the delay is the scintillation decay (4 ns) convolved
// with the fibre's re-emission (11 ns), after the optical path to the fibre (x / (c / 1.5)).
// The contents sum to the collection efficiency 0.0028 over both halves of the cell.
TH2D CollectionRate(const char* name)
{
  const double efficiency = 0.0028, captureLength = 6, tauScint = 4, tauFibre = 11;
  TH2D h(name, ";offset along the cell (cm);delay (ns)", 6, 0., 30., 60, 0., 120.);
  h.SetDirectory(nullptr);
  double sum = 0;
  for (int i = 1; i <= 6; ++i) {
    const double x = h.GetXaxis()->GetBinCenter(i), shift = x / (kSpeedOfLight / 1.5);
    const double capture = std::exp(-x / captureLength);
    for (int j = 1; j <= 60; ++j) {
      const double t = h.GetYaxis()->GetBinCenter(j) - shift;
      const double f = t > 0 ? (std::exp(-t / tauFibre) - std::exp(-t / tauScint)) / (tauFibre - tauScint) : 0;
      h.SetBinContent(i, j, capture * f);
      sum += capture * f;
    }
  }
  h.Scale(efficiency / sum);
  return h;
}

// Rays trapped in the fibre core travel at angles up to arccos(n_clad / n_core) to its axis, an
// extra (n_core / c)(1 / cos(theta) - 1) ns per cm; isotropic emission is uniform in cos(theta).
TH1D FibreSpread()
{
  const double nCore = 1.59, nClad = 1.49, uMin = nClad / nCore;
  const double maxDelay = nCore / kSpeedOfLight * (1 / uMin - 1);
  TH1D h("Dt_per_z", ";extra delay per cm of fibre (ns/cm);", 50, 0., maxDelay * 1.02);
  h.SetDirectory(nullptr);
  for (int i = 1; i <= 50; ++i) {
    // delay d in [lo, hi] <=> cos(theta) in [1 / (1 + hi c / n), 1 / (1 + lo c / n)]
    const double lo = h.GetXaxis()->GetBinLowEdge(i), hi = lo + h.GetXaxis()->GetBinWidth(i);
    double uLo = 1 / (1 + hi * kSpeedOfLight / nCore), uHi = 1 / (1 + lo * kSpeedOfLight / nCore);
    if (uLo < uMin) uLo = uMin;
    h.SetBinContent(i, uHi > uLo ? (uHi - uLo) / (1 - uMin) : 0);
  }
  return h;
}

TH1D Gaussian(const char* name, const char* title, int nbins, double lo, double hi, double mean, double sigma)
{
  TH1D h(name, title, nbins, lo, hi);
  h.SetDirectory(nullptr);
  for (int i = 1; i <= nbins; ++i) {
    const double x = h.GetXaxis()->GetBinCenter(i);
    h.SetBinContent(i, std::exp(-0.5 * (x - mean) * (x - mean) / (sigma * sigma)));
  }
  return h;
}

// Noise hits of quiet channels: the noise model and the front end's algorithm over traces of
// baseline and noise only. Axes: samples 2, 3, 4 minus sample 1; weights make the integral the
// hit rate per channel per ns.
TH3D NoiseHits(const fhicl::ParameterSet& table, double nSamples, const std::string& det)
{
  rsim::NoiseMaker noise(table);
  rsim::FPGA_DualCorrelatedSampling dcs(table);
  const int version = table.get<int>("FPGA_DCS_NanosliceVersion");
  CLHEP::HepJamesRandom engine(20260101);
  CLHEP::RandGaussQ gauss(engine, 0, 1);
  TH3D h("h3_adc0adc1adc2", ";ADC2-ADC1;ADC3-ADC1;ADC4-ADC1", 64, -64., 192., 64, -64., 192., 64, -64., 192.);
  h.SetDirectory(nullptr);
  const rsim::CommonParameters& p = noise;
  const int nTraces = static_cast<int>(std::ceil(nSamples * p.fNumClockticksPerDigitization / p.fNumClockticksInSpill));
  std::vector<double> trace(p.fNumClockticksInSpill);
  std::vector<rawdata::RawDigit> hits;
  for (int n = 0; n < nTraces; ++n) {
    std::fill(trace.begin(), trace.end(), 0.);
    rsim::DigitiseTrace(trace.data(), p, 0, 1, noise, gauss);
    for (rawdata::RawDigit& d : dcs.ASICToDigits(trace.data(), 0)) hits.push_back(d);
  }
  const double time = double(nTraces) * p.fNumClockticksInSpill * p.fClocktick;  // ns of quiet readout
  for (const rawdata::RawDigit& d : hits) {
    if (version == 0)
      h.Fill(d.ADC(0), 0., 0., 1 / time);
    else
      h.Fill(d.ADC(1) - d.ADC(0), d.ADC(2) - d.ADC(0), d.ADC(3) - d.ADC(0), 1 / time);
  }
  const double perEvent = h.Integral() * p.fNumClockticksInSpill * p.fClocktick;
  std::cout << det << ": DCS noise spread " << noise.GetNominalThreshold() / 4 << " ADC ("
            << noise.GetNominalThreshold() / 4 / (4095 / p.fADCMaxPE) << " PE), nominal threshold "
            << noise.GetNominalThreshold() << " ADC, threshold " << dcs.ThresholdADC() << " ADC ("
            << dcs.ThresholdADC() / (4095 / p.fADCMaxPE) << " PE); " << hits.size() << " noise hits in " << nTraces
            << " windows: " << perEvent << " per channel per window\n";
  return h;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " <output directory> <settings.fcl> [quiet digitisations per detector]\n";
    return 2;
  }
  try {
    const std::string out = argv[1];
    const double nSamples = argc > 3 ? std::atof(argv[3]) : 2e7;
    cet::filepath_lookup maker("FHICL_FILE_PATH");
    const fhicl::ParameterSet settings = fhicl::ParameterSet::make(argv[2], maker);
    MakeDirs(out + "/PhotonTransport/data");
    MakeDirs(out + "/ReadoutSim/data");
    for (const char* det : {"fd", "nd"}) {
      const std::string d = det;
      TH2D rate = CollectionRate("dT_dZ_CollectionRate");
      Save(out + "/PhotonTransport/data/collection-rate-" + d + ".root", rate);
      const fhicl::ParameterSet table = settings.get<fhicl::ParameterSet>("readout." + d);
      const double gain = table.get<double>("Gain");
      TH1D gains = Gaussian("gains", ";gain;", 100, 0.5 * gain, 1.5 * gain, gain, 0.1 * gain);
      Save(out + "/ReadoutSim/data/gains-" + d + ".root", gains);
      const double threshold = table.get<double>("FPGA_DCS_ThresholdADC");
      TH1D thresholds =
        Gaussian("thresholds", ";threshold (ADC);", 100, 0., 2 * threshold, threshold, 0.1 * threshold);
      Save(out + "/ReadoutSim/data/thresholds-" + d + ".root", thresholds);
      TH3D noise = NoiseHits(table, nSamples, d);
      Save(out + "/ReadoutSim/data/empty-cell-noise-" + d + ".root", noise, "noise");
    }
    TH1D spread = FibreSpread();
    Save(out + "/PhotonTransport/data/fiber-smearing.root", spread);
  }
  catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
