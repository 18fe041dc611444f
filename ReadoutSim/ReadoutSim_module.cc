// rsim::ReadoutSim: the front-end electronics of every channel over one readout window. Turns
// the photon signals of photon transport into raw digits (pulse shaping, gain spread, noise,
// digitisation, the front-end hit finding, noise hits on quiet channels) and puts them with
// exactly one simulated raw trigger per event. Its output has the form of recorded data.
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "ReadoutSim/CommonParameters.h"
#include "ReadoutSim/IFPGAAlgorithm.h"
#include "ReadoutSim/NoiseMaker.h"
#include "ReadoutSim/func/ASICPulse.h"
#include "Simulation/PhotonSignal.h"
#include "Simulation/Simulation.h"
#include "Utilities/func/RandHisto.h"

#include "CLHEP/Random/RandExponential.h"
#include "CLHEP/Random/RandFlat.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2D.h"
#include "TH3D.h"
#include "TSystem.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"


namespace rsim {

class ReadoutSim : public art::EDProducer {
public:
  /// Keys: "PhotonModuleLabel", the detector tables "rozi", "nd", "fd", and "Seed" (default a
  /// fresh `sim::GetRandomNumberSeed()`, which is drawn in any case).
  explicit ReadoutSim(const fhicl::ParameterSet& pset);
  ~ReadoutSim() override;

  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

  /// Simulation bit, window length in 500 ns units and a start from the event's identifiers.
  void PopulateRawTrig(rawdata::RawTrigger& trig, const art::Event& evt) const;
  /// Digits of the signals (sorted by plane and cell, all with photo-electrons) appended to
  /// `digits`; true on failure (noise hits wanted but no noise distribution).
  bool CreateRawDigits(const std::vector<sim::PhotonSignal>& signals,
                       std::unique_ptr<std::vector<rawdata::RawDigit>>& digits, rawdata::RawTrigger trig);
  /// Adds the pulse of `nPE` photo-electrons at `hitTime` (ns) to the trace, scaled by gain / "Gain".
  void AddToASICOutput(double* trace, double hitTime, int nPE, int offset, int stride, float gain);
  /// 0 on success, 1 when the file is not accessible or lacks "noise/h3_adc0adc1adc2".
  int LoadEmptyCellNoisePDF(const std::string& path);
  double PerfectASICCurve(double t);
  /// A log-normal gain factor of mean 1 and variance (F - 1) / nPE; nPE 0 throws "NPEEq0".
  double GetASICScaleSpread(int nPE);

private:
  const fhicl::ParameterSet& DetectorTable(int det) const;
  std::string Resolve(const std::string& name, const char* category, const char* what) const;
  void MakeChannelCache();
  rawdata::RawDigit& AddDigitChannel(rawdata::RawDigit& digit, int plane, int cell) const;

  std::string fPhotonModuleLabel;
  fhicl::ParameterSet fPSetROZI, fPSetND, fPSetFD;
  std::unique_ptr<CommonParameters> fParams;
  std::unique_ptr<IFPGAAlgorithm> fFPGAAlgo;
  std::unique_ptr<NoiseMaker> fNoiseMaker;
  double fScaleEmptyCellNoiseRate = 0;
  std::unique_ptr<TH3D> fEmptyCellNoisePDF;
  double fEmptyCellNoisePDFIntegral = 0;
  double fPeak = 0, fRiseFactor = 0, fFallFactor = 0;
  std::unique_ptr<TH1> fGainPDF;
  std::vector<std::vector<float>> fGainMap;
  bool fUseRandomGains = true;
  double fGain = 0;
  bool fUseNewASICCurve = true;
  bool fVaryNoiseByThreshold = true;
  int fNanosliceVersion = 0;
  TH2D* fPlaneCellPE = nullptr;
  TH2D* fPlaneCellADC = nullptr;

  // Job-long caches of the first run's geometry: channel words and pixels, the trace buffer.
  struct Channel {
    uint32_t logical = 0, daq = 0;
    int pixel = 0;
  };
  std::vector<std::vector<Channel>> fChannels;
  std::vector<unsigned> fCellsPerPlane;
  int fDetId = 0;
  ASICPulse fPulse;
  std::vector<double> fTrace;
  CLHEP::HepRandomEngine* fEngine = nullptr;
  std::unique_ptr<RandHisto> fRandHisto;  ///< keeps the noise histogram's cumulative table for the job
  bool fWarnedRebuild = false;
};

ReadoutSim::ReadoutSim(const fhicl::ParameterSet& pset)
  : fPhotonModuleLabel(pset.get<std::string>("PhotonModuleLabel")),
    fPSetROZI(pset.get<fhicl::ParameterSet>("rozi")),
    fPSetND(pset.get<fhicl::ParameterSet>("nd")),
    fPSetFD(pset.get<fhicl::ParameterSet>("fd"))
{
  const unsigned int defaultSeed = sim::GetRandomNumberSeed();
  const unsigned int seed = pset.get<unsigned int>("Seed", defaultSeed);
  fEngine = &createEngine(seed);
  fRandHisto = std::make_unique<RandHisto>(*fEngine);
  produces<std::vector<rawdata::RawDigit>>();
  produces<std::vector<rawdata::RawTrigger>>();
}

ReadoutSim::~ReadoutSim() = default;

const fhicl::ParameterSet& ReadoutSim::DetectorTable(int det) const
{
  switch (det) {
    case 2: return fPSetFD;
    case 3: return fPSetROZI;
    case 1: return fPSetND;
  }
  throw cet::exception("ReadoutSim") << "Unknown detector (id " << det << ")";
}

std::string ReadoutSim::Resolve(const std::string& name, const char* category, const char* what) const
{
  std::string path;
  struct stat sb;
  if (!cet::search_path("FW_SEARCH_PATH").find_file(name, path) || ::stat(path.c_str(), &sb) != 0)
    throw cet::exception(category) << what << " file " << name << " not found!\n" << __FILE__ << ":" << __LINE__ << "\n";
  return path;
}

void ReadoutSim::MakeChannelCache()
{
  art::ServiceHandle<cmap::CMap> cmap;
  const daqchannelmap::DAQChannelMap* map = cmap->Map();
  fChannels.clear();
  for (unsigned p = 0; p < fCellsPerPlane.size(); ++p) {
    auto& row = fChannels.emplace_back(fCellsPerPlane[p]);
    for (unsigned c = 0; c < fCellsPerPlane[p]; ++c) {
      row[c].logical = daqchannelmap::DAQChannelMap::encodeLChan(fDetId, p, c);
      row[c].daq = map->ToDChan(row[c].logical);
      row[c].pixel = static_cast<int>(daqchannelmap::DAQChannelMap::getPixel(row[c].daq));
    }
  }
}

void ReadoutSim::beginRun(art::Run& run)
{
  art::ServiceHandle<geo::Geometry> geom;
  const fhicl::ParameterSet& table = DetectorTable(geom->DetId());

  std::vector<unsigned> cells;
  for (unsigned p = 0; p < geom->NPlanes(); ++p) cells.push_back(geom->Plane(p)->Ncells());

  if (!fParams) {
    fParams = std::make_unique<CommonParameters>(table);
    fFPGAAlgo = CreateFPGAAlgorithm(table);
    fNoiseMaker = std::make_unique<NoiseMaker>(table);
    fCellsPerPlane = cells;
    fDetId = geom->DetId();
  }
  else {
    // The gain, threshold and channel maps are the first run's; a larger geometry exceeds them.
    bool fits = cells.size() <= fCellsPerPlane.size();
    for (unsigned p = 0; fits && p < cells.size(); ++p) fits = cells[p] <= fCellsPerPlane[p];
    if (!fits) {
      unsigned a = 0, b = 0;
      for (unsigned n : fCellsPerPlane) a += n;
      for (unsigned n : cells) b += n;
      throw cet::exception("ReadoutSim") << "the geometry of run " << run.run() << " has " << cells.size()
                                         << " planes and " << b << " cells, more than the " << fCellsPerPlane.size()
                                         << " planes and " << a << " cells of the job's first run, whose maps are kept";
    }
  }

  fNanosliceVersion = table.get<int>("FPGA_DCS_NanosliceVersion");
  fUseRandomGains = table.get<bool>("UseRandomGains");
  fGain = table.get<double>("Gain");
  fUseNewASICCurve = table.get<bool>("UseNewASICCurve");
  fVaryNoiseByThreshold = table.get<bool>("VaryNoiseByThreshold");
  fScaleEmptyCellNoiseRate = table.get<double>("ScaleEmptyCellNoiseRate");
  if (fUseNewASICCurve && fParams->fASICRiseTime == fParams->fASICFallTime)
    throw cet::exception("Configuration") << "ReadoutSim: UseNewASICCurve needs ASICRiseTime != ASICFallTime (both "
                                          << fParams->fASICRiseTime << " ns)";

  const std::string noiseName = table.get<std::string>("EmptyCellNoiseFile");
  const std::string gainName = table.get<std::string>("GainFile");
  const std::string noisePath = Resolve(noiseName, "NoCellNoiseFile", "noise");
  const std::string gainPath = Resolve(gainName, "NoGainFile", "gain");

  if (!fEmptyCellNoisePDF && LoadEmptyCellNoisePDF(noisePath) != 0) {
    mf::LogError("ReadoutSimBeginJob") << "failed to load cell noise pdf";
    // Without it every event would lose its digits; only a job without noise hits can go on.
    if (fScaleEmptyCellNoiseRate != 0)
      throw cet::exception("NoCellNoiseFile") << "noise file " << noisePath
                                              << " has no histogram noise/h3_adc0adc1adc2 (or cannot be read)\n";
  }

  if (!fGainPDF) {
    if (gSystem->AccessPathName(gainPath.c_str()))
      throw cet::exception("FileNotOpen") << "Unable to open " << gainPath << "\n" << __FILE__ << ":" << __LINE__ << "\n";
    std::unique_ptr<TFile> file(TFile::Open(gainPath.c_str(), "READ"));
    TH1* h = file && !file->IsZombie() ? file->Get<TH1>("gains") : nullptr;
    if (h == nullptr)
      throw cet::exception("FatalRootError") << "Unable to get gain histogram from " << gainPath << "\n"
                                             << __FILE__ << ":" << __LINE__ << "\n";
    fGainPDF.reset(static_cast<TH1*>(h->Clone("GainPDF")));
    fGainPDF->SetDirectory(nullptr);
    file->Close();
    fGainMap.clear();
    for (unsigned n : fCellsPerPlane) fGainMap.emplace_back(n, static_cast<float>(fGain));
  }

  if (fUseRandomGains) {
    RandHisto rand(*fEngine);
    for (auto& row : fGainMap)
      for (float& g : row) {
        double x, y, z;
        rand.GetRandom(fGainPDF.get(), x, y, z);
        g = static_cast<float>(x);
      }
  }

  if (fPlaneCellPE == nullptr) {
    art::ServiceHandle<art::TFileService> tfs;
    const unsigned np = fCellsPerPlane.size(), nc = np ? fCellsPerPlane[0] : 0;
    fPlaneCellPE = tfs->make<TH2D>("planeCellPE", ";Plane;Cell", np, 0., double(np), nc, 0., double(nc));
    fPlaneCellADC = tfs->make<TH2D>("planeCellADC", ";Plane;Cell", np, 0., double(np), nc, 0., double(nc));
    fPulse = ASICPulse(fParams->fClocktick, fParams->fNumClockticksInSpill, fParams->fNumClockticksPerDigitization,
                       fParams->fASICRiseTime, fParams->fASICFallTime, fUseNewASICCurve);
    fPeak = fPulse.peak;
    fRiseFactor = fPulse.riseFactor;
    fFallFactor = fPulse.fallFactor;
    fTrace.assign(fParams->fNumClockticksInSpill, 0.);
    MakeChannelCache();
    fFPGAAlgo->FetchThresholds();
  }
}

void ReadoutSim::PopulateRawTrig(rawdata::RawTrigger& trig, const art::Event& evt) const
{
  trig.fTriggerMask_MCBit = true;
  trig.fTriggerRange_TriggerLength =
    static_cast<uint32_t>(fParams->fNumClockticksInSpill * fParams->fClocktick / 500);
  const uint64_t run = static_cast<uint32_t>(evt.run()), subrun = static_cast<uint32_t>(evt.subRun()),
                 event = static_cast<uint32_t>(evt.event());
  trig.fTriggerTimingMarker_TimeStart = run * 2019643264000000ull + subrun * 5529600000000ull + event * 6400000ull;
}

void ReadoutSim::produce(art::Event& evt)
{
  auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
  auto triggers = std::make_unique<std::vector<rawdata::RawTrigger>>();

  const auto& all = *evt.getValidHandle<std::vector<sim::PhotonSignal>>(art::InputTag(fPhotonModuleLabel));
  std::vector<sim::PhotonSignal> signals;
  signals.reserve(all.size());
  for (const sim::PhotonSignal& s : all)
    if (s.NPhoton() > 0) signals.push_back(s);
  sim::SortByPlaneAndCell(signals);

  rawdata::RawTrigger trig;
  PopulateRawTrig(trig, evt);
  triggers->push_back(trig);
  evt.put(std::move(triggers));

  if (CreateRawDigits(signals, digits, trig)) {
    mf::LogWarning("FailedDigitCreation") << "failed to create RawDigits, putting empty RawDigit list into event";
    evt.put(std::make_unique<std::vector<rawdata::RawDigit>>());
    return;
  }
  art::ServiceHandle<cmap::CMap> cmap;
  for (const rawdata::RawDigit& d : *digits) {
    const int plane = cmap->GetPlane(&d), cell = cmap->GetCell(&d);
    LOG_DEBUG("ReadoutSim") << plane << " " << cell << " " << d.ADC(0) << " " << d.ADC(1) << " " << d.ADC(2);
    fPlaneCellADC->Fill(plane, cell, d.ADC(1));
  }
  for (rawdata::RawDigit& d : *digits) d.SetMC();
  evt.put(std::move(digits));

  // In a job that simulates and reconstructs in one pass the truth exists only now.
  try {
    art::ServiceHandle<cheat::BackTracker>()->Rebuild(evt);
  }
  catch (const std::exception& e) {
    if (!fWarnedRebuild)
      mf::LogWarning("ReadoutSim") << "the back-tracker could not rebuild its truth maps (later truth is empty): "
                                   << e.what();
    fWarnedRebuild = true;
  }
}

rawdata::RawDigit& ReadoutSim::AddDigitChannel(rawdata::RawDigit& digit, int plane, int cell) const
{
  digit.SetChannel(fChannels[plane][cell].logical);
  digit.SetDaqChannel(fChannels[plane][cell].daq);
  return digit;
}

void ReadoutSim::AddToASICOutput(double* trace, double hitTime, int nPE, int offset, int stride, float gain)
{
  const double amplitude = nPE / fParams->fADCMaxPE * 4095 * (gain / fGain);
  fPulse.stride = stride;
  fPulse.Add(trace, hitTime, amplitude, offset);
}

bool ReadoutSim::CreateRawDigits(const std::vector<sim::PhotonSignal>& signals,
                                 std::unique_ptr<std::vector<rawdata::RawDigit>>& digits, rawdata::RawTrigger)
{
  CLHEP::RandFlat flat(*fEngine);
  CLHEP::RandGaussQ gauss(*fEngine, 0, 1);
  CLHEP::RandExponential expo(*fEngine, 1);

  const int N = fParams->fNumClockticksInSpill, D = fParams->fNumClockticksPerDigitization;
  const double baseline = fParams->fASICBaselineInADCCounts;
  const unsigned nPlanes = fCellsPerPlane.size();

  // One digitisation phase per front-end board (32 cells); a trailing partial board gets its own.
  std::vector<std::vector<int>> phase(nPlanes);
  for (unsigned p = 0; p < nPlanes; ++p) {
    phase[p].resize((fCellsPerPlane[p] + 31) / 32);
    for (int& ph : phase[p]) ph = static_cast<int>(flat.fireInt(D));
  }
  auto offsetOf = [&](int p, int c) { return (fChannels[p][c].pixel + phase[p][c / 32]) % D; };
  std::vector<std::vector<bool>> lit(nPlanes);
  for (unsigned p = 0; p < nPlanes; ++p) lit[p].assign(fCellsPerPlane[p], false);
  // An algorithm that reads the digitisation ticks alone gets those finished, and they are zeroed
  // again after it: the trace stays zero between channels without clearing all of it each time.
  const bool ticksOnly = fFPGAAlgo->ReadsTicksOnly();
  std::fill(fTrace.begin(), fTrace.end(), 0.);

  for (std::size_t i = 0; i < signals.size();) {
    const int p = signals[i].Plane(), c = signals[i].Cell();
    if (p < 0 || static_cast<unsigned>(p) >= nPlanes || c < 0 || static_cast<unsigned>(c) >= fCellsPerPlane[p])
      throw cet::exception("ReadoutSim") << "photon signal in plane " << p << " cell " << c << " (track "
                                         << signals[i].TrackId() << "), which the geometry lacks";
    fFPGAAlgo->SetPlaneAndCell(p, c);
    lit[p][c] = true;
    const int offset = offsetOf(p, c);
    if (!ticksOnly) std::fill(fTrace.begin(), fTrace.end(), 0.);
    int total = 0;
    for (; i < signals.size() && signals[i].Plane() == p && signals[i].Cell() == c; ++i) {
      total += signals[i].NPhoton();
      fPlaneCellPE->Fill(p, c, signals[i].NPhoton());
      AddToASICOutput(fTrace.data(), signals[i].TimeMean(), signals[i].NPhoton(), offset, D, fGainMap[p][c]);
    }
    LOG_DEBUG("ReadoutSim") << " -- photo -- " << p << " " << c << " " << total;

    double scale = 1;
    if (fVaryNoiseByThreshold) {
      if (fNoiseMaker->NeedsInit()) fNoiseMaker->Init(gauss);
      scale = fFPGAAlgo->ThresholdADC() / fNoiseMaker->GetNominalThreshold();
    }
    DigitiseTrace(fTrace.data(), *fParams, offset, scale, *fNoiseMaker, gauss, ticksOnly);

    std::vector<rawdata::RawDigit> found = fFPGAAlgo->ASICToDigits(fTrace.data(), offset);
    if (ticksOnly)
      for (int k = offset; k < N; k += D) fTrace[k] = 0;
    LOG_DEBUG("ReadoutSim") << "    == size of digilist == " << found.size();
    for (rawdata::RawDigit& d : found) {
      if (d.NADC() == 0)
        throw cet::exception("NoADC") << "ReadoutSim::CreateRawDigits() -- FPGA algorithm returned "
                                      << "a digit with no ADC values.  This should never happen. Fatal!\n"
                                      << __FILE__ << ":" << __LINE__ << "\n";
      AddDigitChannel(d, p, c);
      LOG_DEBUG("ReadoutSim") << " -- digit -- " << p << " " << c << " " << d.TDC() << " " << d.ADC();
      digits->push_back(std::move(d));
    }
  }

  // Noise hits on quiet channels, drawn directly from the measured distribution.
  if (fScaleEmptyCellNoiseRate == 0) return false;
  if (!fEmptyCellNoisePDF) return true;
  const double mu = fParams->fClocktick * (fScaleEmptyCellNoiseRate * fEmptyCellNoisePDFIntegral) * D;
  const double gap = mu > 0 ? 1 / mu : 0;
  const auto version = static_cast<uint8_t>(fNanosliceVersion);
  // A channel's first gap ends it when it reaches K = ceil((N - offset) / D) digitisations, that
  // is for flat numbers u below exp(-K / gap): nearly every quiet channel. Below that bound, less
  // a margin far above the rounding of -log(u) gap, the logarithm is not taken; the same number
  // is drawn either way.
  std::vector<double> endsBelow(static_cast<std::size_t>(D), 0.0);
  if (gap > 0)
    for (int o = 0; o < D; ++o) endsBelow[o] = std::exp(-std::ceil(static_cast<double>(N - o) / D) / gap) * (1 - 1e-9);
  for (unsigned p = 0; p < nPlanes; ++p)
    for (unsigned c = 0; c < fCellsPerPlane[p]; ++c) {
      if (lit[p][c]) continue;
      fFPGAAlgo->SetPlaneAndCell(p, c);
      const double T = fFPGAAlgo->ThresholdADC();
      int t = offsetOf(p, c);
      for (bool first = true; t < N; first = false) {
        // Each gap truncated to whole digitisations, as always; one as long as the window (t >= 0,
        // D >= 1) ends the channel before it is converted, so low rates cannot overflow the tick.
        double g;
        if (first) {
          const double u = fEngine->flat();  // expo.fire(gap)'s number
          if (t >= 0 && t < D && u < endsBelow[t]) break;
          g = -std::log(u) * gap;
        }
        else
          g = expo.fire(gap);
        if (!(g < N)) break;
        const long long next = t + static_cast<long long>(g) * D;
        if (next >= N) break;
        t = static_cast<int>(next);
        double a0, a1, a2;
        fRandHisto->GetRandom(fEmptyCellNoisePDF.get(), a0, a1, a2);
        rawdata::RawDigit d;
        d.SetVersion(version);
        d.SetTDC(4 * t);
        if (fNanosliceVersion == 0)
          d.SetADC(0, static_cast<int16_t>(static_cast<int>(a0)));
        else {
          d.SetADC(0, static_cast<int16_t>(static_cast<int>(baseline)));
          d.SetADC(1, static_cast<int16_t>(static_cast<int>(baseline + a0)));
          d.SetADC(2, static_cast<int16_t>(static_cast<int>(baseline + a1)));
          d.SetADC(3, static_cast<int16_t>(static_cast<int>(baseline + a2)));
        }
        if (d.ADC() >= T) digits->push_back(std::move(AddDigitChannel(d, p, c)));
        t += D;
      }
    }
  return false;
}

int ReadoutSim::LoadEmptyCellNoisePDF(const std::string& path)
{
  if (gSystem->AccessPathName(path.c_str())) return 1;
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
  TH3D* h = file && !file->IsZombie() ? file->Get<TH3D>("noise/h3_adc0adc1adc2") : nullptr;
  if (h == nullptr) {
    std::cerr << "ReadoutSim: Histogram h3_adc0adc1adc2 not found in " << path << "\n   Cannot get fine timing!  "
              << std::endl;
    return 1;
  }
  fEmptyCellNoisePDF.reset(static_cast<TH3D*>(h->Clone("h3_adc0adc1adc2")));
  fEmptyCellNoisePDF->SetDirectory(nullptr);
  file->Close();
  fEmptyCellNoisePDFIntegral = fEmptyCellNoisePDF->Integral();
  return 0;
}

double ReadoutSim::PerfectASICCurve(double t)
{
  static const double P = ASICPulse::Peak(fParams->fASICRiseTime, fParams->fASICFallTime);
  if (t < 0) return 0;
  return (1 - std::exp(-t / fParams->fASICRiseTime)) * std::exp(-t / fParams->fASICFallTime) / P;
}

double ReadoutSim::GetASICScaleSpread(int nPE)
{
  if (nPE == 0)
    throw cet::exception("NPEEq0") << "ReadoutSim::GetASICScaleSpread() -- nPE==0.  This should never happen.\n"
                                   << __FILE__ << ":" << __LINE__ << "\n";
  const double v = (fParams->fAPDExcessNoiseFactor - 1) / nPE;
  const double mu = -0.5 * std::log(1 + v), sigma = std::sqrt(std::log(1 + v));
  CLHEP::RandGaussQ gauss(*fEngine, 0, 1);
  return std::exp(sigma * gauss.fire() + mu);
}

}  // namespace rsim

DEFINE_ART_MODULE(rsim::ReadoutSim)
