// comi::NearlineAna: the nearline monitor. Per event it decodes the raw DAQ record (partition,
// live time of the trigger window) and histograms the slices, their hits and the tracks of each
// slice (lengths, angles, end points, the DCMs their hits passed); per run it maps the
// instrumented DCMs; at the end of the job it writes one "Header" entry of the whole job.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQDataFormats/RawEvent.h"
#include "Geometry/Geometry.h"
#include "RawData/FlatDAQData.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RunHistoryService/RunHistoryService.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace comi {

namespace {

constexpr double kRadToDeg = 180 / 3.1415926536;
// Both serve as array sizes and as bin counts. Diblocks and DCMs are numbered from 1, so array
// indices are one lower.
constexpr int kDiBlocks = 14, kDCMs = 12;

/// The decoder of every instance, made on first use and kept for the process.
daqdataformats::RawEvent& Decoder()
{
  // All callers share this object, so what is needed from one record must be read before the next
  // readData.
  static daqdataformats::RawEvent decoder(262144, 1);
  return decoder;
}

/// UTC calendar date and hour (with fractions) of an event time value.
void SplitTime(uint64_t t, uint32_t& year, uint32_t& month, uint32_t& day, double& hour)
{
  // The upper 32 bits are taken as seconds since 1970 and the lower 32 as nanoseconds.
  const std::time_t sec = std::time_t(t >> 32);
  const double nsec = double(t & 0xFFFFFFFFu);
  std::tm tm{};
  // This variant writes into the caller's tm instead of a static buffer shared by the process.
  gmtime_r(&sec, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  year = uint32_t(tm.tm_year + 1900);
  month = uint32_t(tm.tm_mon + 1);
  day = uint32_t(tm.tm_mday);
  // 13:30:36 becomes 13 + 0.5 + 0.01 = 13.51.
  hour = tm.tm_hour + tm.tm_min / 60. + (tm.tm_sec + nsec / 1e9) / 3600.;
}

}  // namespace

// Members live on three time scales. The header values gather over the whole job, the track label
// and containment limits are set by beginRun, and the DCM counters last for one slice. beginJob
// must have booked the histograms before beginRun or analyze fills them.
class NearlineAna : public art::EDAnalyzer {
public:
  explicit NearlineAna(const fhicl::ParameterSet& p);
  void analyze(const art::Event& evt) override;
  void beginJob() override;
  void endJob() override;
  void beginRun(const art::Run& run) override;
  bool IsContained(double x, double y, double z) const;

private:
  /// The histograms of one track set ("All3D", "All2D", "Cont3D").
  struct TrackSet {
    // The pointers are null until bookSet fills them; the histograms themselves are kept by
    // TFileService.
    TH1D *fTrackLength, *fTrackCosZenith, *fTrackCosAzimuth;
    TH2D* fTrackCosZenAzi;
    TH1D *fTrackCosTarn, *fTrackZenith, *fTrackAzimuth;
    TH2D* fTrackZenAzi;
    TH1D *fTrackTarn, *fNumTracks, *fTrackFraction;
    TH2D *fStartPointTrackXZ, *fStartPointTrackYZ, *fStopPointTrackXZ, *fStopPointTrackYZ;
    // The CR histograms hold the same points with z negated, and x too in the XZ view, while y
    // keeps its sign.
    TH2D *fStartPointTrackXZCR, *fStartPointTrackYZCR, *fStopPointTrackXZCR, *fStopPointTrackYZCR;
    TH1D *fPETrackHits, *fTtrk;
  };
  void bookSet(TrackSet& s, const std::string& suffix);
  /// One track of set `s`; with a hit map, its hits go into `hitMap` and `counter`, and the
  /// DCMs whose counter passes "MinTrackHits" into `trackMap`.
  void fillTrack(const rb::Track& track, TrackSet& s, TH2D* hitMap, int (*counter)[kDCMs], TH2D* trackMap);

  int fMinTrackHits, fMinFEBs;
  std::string fSlicerLabel, fCellHitsListLabel;
  fhicl::ParameterSet fPSetFD, fPSetND, fPSetROZI;
  std::string fTrackLabel = "none";
  double fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0, fMinZ = 0, fMaxZ = 0, fP1MaxZ = 0, fMinT = 0, fMaxT = 0;

  TTree* fHeader = nullptr;
  // fPartition keeps its last value when an event's record cannot be decoded, and is 4 until a
  // first one has been. It selects the z limit in IsContained.
  uint32_t fLastRun = 0, fLastSubrun = 0, fPartition = 4;
  // The first and last event start beyond opposite ends of the expected range so that the first
  // event replaces both. A job without events writes these start values into the header.
  int fFirstEvent = 1000000000, fLastEvent = -1, fNevents = 0;
  uint64_t fStartTime = std::numeric_limits<uint64_t>::max(), fEndTime = 0;
  double fLiveTime = 0;
  uint32_t fStartYear = 0, fStartMonth = 0, fStartDay = 0, fEndYear = 0, fEndMonth = 0, fEndDay = 0;
  double fStartHour = 0, fEndHour = 0;
  // Hits on the tracks of the present slice, indexed by diblock - 1 and DCM - 1. analyze clears
  // them for each slice, so they add up over its tracks.
  int counter2D[kDiBlocks][kDCMs] = {}, counter3D[kDiBlocks][kDCMs] = {};
  unsigned long fOutsideLayout = 0;  ///< track hits whose diblock or DCM has no counter

  TH1D *fNumSlices, *fNumHits, *fNumHitsNoise, *fNumHitsX, *fNumHitsXNoise, *fNumHitsY, *fNumHitsYNoise;
  TH1D *fADCAllHits, *fADCNoiseHits, *fADCNonNoiseHits, *fPEAllHits, *fPENoiseHits, *fPENonNoiseHits;
  TH2D *fPCXave, *fPCYave, *fPCXaveCR, *fPCYaveCR;
  TH1D* fTave;
  TH2D *fPCXdiff, *fPCYdiff;
  TH1D *fTsd, *fDeltaSliceTrack, *fSliceTrackRatio, *fSliceTrackNHitRatio;
  TH2D* fSliceTrackNHitRatioVSnhit;
  TrackSet fAll2D{}, fAll3D{}, fCont3D{};
  TH2D *f2DHitNum, *f3DHitNum, *f2DTrackNum, *f3DTrackNum;
  TH2F *Instr, *fullyinstr;
};

// All three detector sets must be present in the configuration, since get without a default
// throws. Which one applies is known only in beginRun, where the geometry can be asked, so they
// are stored whole.
NearlineAna::NearlineAna(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fMinTrackHits(p.get<int>("MinTrackHits")),
    fMinFEBs(p.get<int>("MinFEBs")),
    fSlicerLabel(p.get<std::string>("SlicerLabel")),
    fCellHitsListLabel(p.get<std::string>("CellHitsListLabel")),
    fPSetFD(p.get<fhicl::ParameterSet>("fd")),
    fPSetND(p.get<fhicl::ParameterSet>("nd")),
    fPSetROZI(p.get<fhicl::ParameterSet>("rozi"))
{
}

// Books one set under names that end in its suffix. The suffix keeps the names apart, as the three
// sets share one output directory.
void NearlineAna::bookSet(TrackSet& s, const std::string& S)
{
  art::ServiceHandle<art::TFileService> tfs;
  // Affects only the wording of the start and stop point titles.
  const std::string reco = S == "All2D" ? "reco" : "Reco";
  const auto h1 = [&](const std::string& stem, const std::string& title, int n, double lo, double hi) {
    return tfs->make<TH1D>((stem + S).c_str(), title.c_str(), n, lo, hi);
  };
  const auto h2 = [&](const std::string& stem, const std::string& title, int nx, double xlo, double xhi, int ny,
                      double ylo, double yhi) {
    return tfs->make<TH2D>((stem + S).c_str(), title.c_str(), nx, xlo, xhi, ny, ylo, yhi);
  };
  s.fTrackLength = h1("fTrackLength", "Reconstructed Track Length distribution;Track Length[cm]; count", 650, 0, 6500);
  // The cosine axes reach 1.01 on both sides in steps of 0.01, so a cosine of exactly 1 still
  // lands in a bin; with an upper edge of 1 it would be counted as overflow.
  s.fTrackCosZenith = h1("fTrackCosZenith", "Cos #theta with respect to zenith; Cos #theta_{Ze};count", 202, -1.01, 1.01);
  s.fTrackCosAzimuth = h1("fTrackCosAzimuth",
                          "Cos #theta with respect to azimuth (in detector coordinates); Cos #theta_{Az};count", 202,
                          -1.01, 1.01);
  s.fTrackCosZenAzi = h2("fTrackCosZenAzi",
                         "Cos #theta_{Zenith} vs. Cos #theta_{Azimuth} (in detector coordinates);Cos #theta_{Ze};Cos "
                         "#theta_{Az}",
                         202, -1.01, 1.01, 202, -1.01, 1.01);
  s.fTrackCosTarn = h1("fTrackCosTarn", "Cos #theta with respect to Tarn beam; Cos #theta_{Tarn};count", 202, -1.01, 1.01);
  // 91 bins over 181 degrees make each about 1.99 degrees wide, and the half-degree margins keep 0
  // and 180 inside the axis.
  s.fTrackZenith = h1("fTrackZenith", "Zenith Angle;#theta_{Ze};count", 91, -0.5, 180.5);
  s.fTrackAzimuth = h1("fTrackAzimuth", "Azimuth Angle (in detector coordinates);#theta_{Az};count", 181, -0.5, 360.5);
  s.fTrackZenAzi = h2("fTrackZenAzi",
                      "#theta_{Zenith} vs. #theta_{Azimuth} (in detector coordinates);#theta_{Ze};#theta_{Az}", 91, -0.5,
                      180.5, 181, -0.5, 360.5);
  s.fTrackTarn = h1("fTrackTarn", "Tarn Angle;#theta_{Tarn};count", 91, -0.5, 180.5);
  s.fNumTracks = h1("fNumTracks", ";No. Tracks;Events", 301, -0.5, 300.5);
  // The axis ends at 1.01 so that a fraction of exactly 1 falls into the last bin.
  s.fTrackFraction = h1("fTrackFraction", ";Track Fraction;Events", 101, 0, 1.01);
  s.fStartPointTrackXZ = h2("fStartPointTrackXZ",
                            "Starting Point of " + reco + " Track in XZ view; Start Z [cm]; Start X [cm]", 630, 0, 6300,
                            160, -800, 800);
  s.fStartPointTrackYZ = h2("fStartPointTrackYZ",
                            "Starting Point of " + reco + " Track in YZ view; Start Z [cm]; Start Y [cm]", 630, 0, 6300,
                            160, -800, 800);
  s.fStopPointTrackXZ = h2("fStopPointTrackXZ", "Stopping Point of " + reco + " Track in XZ view; Stop Z [cm]; Stop X [cm]",
                           630, 0, 6300, 160, -800, 800);
  s.fStopPointTrackYZ = h2("fStopPointTrackYZ", "Stopping Point of " + reco + " Track in YZ view; Stop Z [cm]; Stop Y [cm]",
                           630, 0, 6300, 160, -800, 800);
  // The z axis runs from -6300 to 0 because fillTrack fills these histograms with the negated z.
  s.fStartPointTrackXZCR = h2("fStartPointTrackXZCR",
                              "Starting Point of Reco Track in XZ view (control room view); Start Z [cm]; Start X [cm]",
                              630, -6300, 0, 160, -800, 800);
  s.fStartPointTrackYZCR = h2("fStartPointTrackYZCR",
                              "Starting Point of Reco Track in YZ view (control room view); Start Z [cm]; Start Y [cm]",
                              630, -6300, 0, 160, -800, 800);
  s.fStopPointTrackXZCR = h2("fStopPointTrackXZCR",
                             "Stopping Point of Reco Track in XZ view (control room view); Stop Z [cm]; Stop X [cm]", 630,
                             -6300, 0, 160, -800, 800);
  s.fStopPointTrackYZCR = h2("fStopPointTrackYZCR",
                             "Stopping Point of Reco Track in YZ view (control room view); Stop Z [cm]; Stop Y [cm]", 630,
                             -6300, 0, 160, -800, 800);
  s.fPETrackHits = h1("fPETrackHits", "PE for Hits on Tracks;PE;count", 1862, 0, 4096);
  // Each bin covers 500 ns.
  s.fTtrk = h1("fTtrk", "ave hit time per track; time [ns]; count", 1200, -50000, 550000);
}

void NearlineAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fHeader = tfs->make<TTree>("Header", "Subrun Information");
  fHeader->Branch("Run", &fLastRun, "Run/i", 32000);
  fHeader->Branch("Subrun", &fLastSubrun, "Subrun/i", 32000);
  fHeader->Branch("Partition", &fPartition, "Partition/i", 32000);
  fHeader->Branch("FirstEvent", &fFirstEvent, "FirstEvent/I", 32000);
  fHeader->Branch("LastEvent", &fLastEvent, "LastEvent/I", 32000);
  fHeader->Branch("Nevents", &fNevents, "Nevents/I", 32000);
  fHeader->Branch("LiveTime", &fLiveTime, "LiveTime/D", 32000);
  fHeader->Branch("StartYear", &fStartYear, "StartYear/i", 32000);
  fHeader->Branch("StartMonth", &fStartMonth, "StartMonth/i", 32000);
  fHeader->Branch("StartDay", &fStartDay, "StartDay/i", 32000);
  fHeader->Branch("StartHour", &fStartHour, "StartHour/D", 32000);
  fHeader->Branch("EndYear", &fEndYear, "EndYear/i", 32000);
  fHeader->Branch("EndMonth", &fEndMonth, "EndMonth/i", 32000);
  fHeader->Branch("EndDay", &fEndDay, "EndDay/i", 32000);
  fHeader->Branch("EndHour", &fEndHour, "EndHour/D", 32000);

  fNumSlices = tfs->make<TH1D>("fNumSlices", "# of non-noise slices;# of non-noise slices;count", 501, -0.5, 500.5);
  fNumHits = tfs->make<TH1D>("fNumHits", "# of hits per non-noise slice;# of hits;count", 1000, 0, 5000);
  fNumHitsNoise = tfs->make<TH1D>("fNumHitsNoise", "# of hits in the noise slice;# of hits;count", 8000, 0, 40000);
  fNumHitsX = tfs->make<TH1D>("fNumHitsX", "# of X hits per non-noise slice;# of hits;count", 1000, 0, 5000);
  fNumHitsXNoise = tfs->make<TH1D>("fNumHitsXNoise", "# of X hits in the noise slice;# of hits;count", 4000, 0, 20000);
  // Stored as "fNumYHits", so that is the name to ask for when reading the output file.
  fNumHitsY = tfs->make<TH1D>("fNumYHits", "# of Y hits per non-noise slice;# of hits;count", 1000, 0, 5000);
  fNumHitsYNoise = tfs->make<TH1D>("fNumHitsYNoise", "# of Y hits in the noise slice;# of hits;count", 4000, 0, 20000);
  fADCAllHits = tfs->make<TH1D>("fADCAllHits", "ADC for All Hits;ADC;count", 4096, 0, 4096);
  fADCNoiseHits = tfs->make<TH1D>("fADCNoiseHits", "ADC for Hits in the Noise Slice;ADC;count", 4096, 0, 4096);
  fADCNonNoiseHits = tfs->make<TH1D>("fADCNonNoiseHits", "ADC for Hits in Non-Noise Slices;ADC;count", 4096, 0, 4096);
  fPEAllHits = tfs->make<TH1D>("fPEAllHits", "PE for All Hits;PE;count", 1862, 0, 4096);
  fPENoiseHits = tfs->make<TH1D>("fPENoiseHits", "PE for Hits in the Noise Slice;PE;count", 1862, 0, 4096);
  fPENonNoiseHits = tfs->make<TH1D>("fPENonNoiseHits", "PE for Hits in Non-Noise Slices;PE;count", 1862, 0, 4096);
  fPCXave = tfs->make<TH2D>("fPCXave", "ave hit plane vs. ave hit X cell;plane;X cell", 660, -20, 1300, 255, -10, 500);
  fPCYave = tfs->make<TH2D>("fPCYave", "ave hit plane vs. ave hit Y cell;plane;Y cell", 660, -20, 1300, 255, -10, 500);
  // Planes and X cells are filled negated, so both axes are mirrored against fPCXave. The Y
  // version below mirrors only the plane.
  fPCXaveCR = tfs->make<TH2D>("fPCXaveCR", "ave hit plane vs. ave hit X cell (control room view);plane;X cell", 660,
                              -1300, 20, 255, -500, 10);
  fPCYaveCR = tfs->make<TH2D>("fPCYaveCR", "ave hit plane vs. ave hit Y cell (control room view);plane;Y cell", 660,
                              -1300, 20, 255, -10, 500);
  fTave = tfs->make<TH1D>("fTave", "ave hit time per slice; time [ns]; count", 1200, -50000, 550000);
  fPCXdiff = tfs->make<TH2D>("fPCXdiff", "diff btwn hi and lo for plane vs X cell per slice;delta plane;delta X cell", 500,
                             0, 1000, 250, 0, 500);
  fPCYdiff = tfs->make<TH2D>("fPCYdiff", "diff btwn hi and lo for plane vs Y cell per slice;delta plane;delta Y cell", 500,
                             0, 1000, 250, 0, 500);
  fTsd = tfs->make<TH1D>("fTsd", "st. dev. of  hit time per slice; sigma time [ns]; count", 500000, 0, 500000);
  fDeltaSliceTrack = tfs->make<TH1D>("fDeltaSliceTrack",
                                     "N-slices minus N-3D-tracks per Trigger;(N-sl) - (N-3D-trk);count", 201, -100.5, 100.5);
  fSliceTrackRatio = tfs->make<TH1D>("fSliceTrackRatio",
                                     "Ratio of N-3D-tracks to N-slices per Trigger;(N-3D-tracks)/(N-slices);count", 2000, 0,
                                     20);
  fSliceTrackNHitRatio = tfs->make<TH1D>(
      "fSliceTrackNHitRatio", "NHit Ratio from 3D-tracks to Slices per Slice;(NHit-3D-tracks)/(NHit-slices);count", 101, 0,
      1.01);
  fSliceTrackNHitRatioVSnhit = tfs->make<TH2D>(
      "fSliceTrackNHitRatioVSnhit",
      "NHit Ratio from 3D-tracks to Slices per Slice VS. NHit-Slices;NHit-Slice;(NHit-3D-tracks)/(NHit-slices)", 200, 0,
      2000, 101, 0, 1.01);
  bookSet(fAll3D, "All3D");
  bookSet(fAll2D, "All2D");
  bookSet(fCont3D, "Cont3D");
  const auto map2 = [&](const char* name, const char* title) {
    // Each bin is centred on a whole diblock or DCM number. The upper edges are written out as
    // 14.5 and 12.5, so they must change together with kDiBlocks and kDCMs.
    return tfs->make<TH2D>(name, title, kDiBlocks, 0.5, 14.5, kDCMs, 0.5, 12.5);
  };
  f2DHitNum = map2("H2DHitOnTrack", "Number of Hits from 2D Tracks;Diblock;DCM");
  f3DHitNum = map2("H3DHitOnTrack", "Number of Hits from 3D Tracks;Diblock;DCM");
  f2DTrackNum = map2("H2DTrackNum", "Number of 2D Tracks;Diblock;DCM");
  f3DTrackNum = map2("H3DTrackNum", "Number of 3D Tracks;Diblock;DCM");
  Instr = tfs->make<TH2F>("instrumented", "Map of Instrumented Detector (DCMs with more than 50 APDs);Diblock;DCM",
                          kDiBlocks, 0.5, 14.5, kDCMs, 0.5, 12.5);
  fullyinstr = tfs->make<TH2F>("fully_instrumented", "Map of Fully Instrumented Detector;Diblock;DCM", kDiBlocks, 0.5,
                               14.5, kDCMs, 0.5, 12.5);
}

// Runs before the events of each run. It adds the run's hardware to the instrumentation maps and
// loads the settings of the detector in use, which analyze needs for the track label and the
// containment test.
void NearlineAna::beginRun(const art::Run&)
{
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
  if (rh->LoadDAQRunHistory()) {
    for (int i = 1; i <= rh->NDiBlocks(); ++i) {
      // GetDiBlock is called with an index from 0, IsDiBlockFullyInstrumented with a number from
      // 1.
      const onyx::dbi::RunHistory::DiBlock db = rh->GetDiBlock(i - 1, false);
      const bool full = rh->IsDiBlockFullyInstrumented(i);
      for (int d = 1; d <= kDCMs; ++d) {
        // The size test must come first, as a diblock may list fewer than 12 DCMs. The cut is
        // strict: with MinFEBs at 50, a DCM needs 51. Fill adds one per run, so after several runs
        // a bin holds the number of runs that passed.
        if (d <= int(db.dcm.size()) && db.dcm[d - 1].nInstrumentedFEBs > fMinFEBs) Instr->Fill(db.num, d);
        if (full) fullyinstr->Fill(i, d);
      }
    }
  }
  else {
    // A failed load is not fatal. The maps gain nothing from this run, and the event histograms
    // are filled as usual.
    mf::LogWarning("NearlineAna") << " LOG_WAR: Error: Failed to LoadDAQRunHistory"
                                  << " LOG_WAR: Histograms from Instrumented Detector and DCM Sync plots will be empty! ";
    std::cerr << " STD CERR: Error: Failed to LoadDAQRunHistory\n"
              << " STD CERR: Histograms from Instrumented Detector and DCM Sync plots will be empty! " << std::endl;
  }

  const fhicl::ParameterSet* set = nullptr;
  switch (art::ServiceHandle<geo::Geometry>()->DetId()) {
  case 2: set = &fPSetFD; break;
  case 3: set = &fPSetROZI; break;
  case 1: set = &fPSetND; break;
  default:
    std::cout << "\nUnknown detector type!\n";
    // Going on without settings would leave the track label at "none" and the limits at zero, so
    // an unlisted detector ends the job.
    throw cet::exception("Configuration") << "NearlineAna: the geometry's detector has no settings (only fd, nd, rozi)";
  }
  // None of these keys has a default, so one missing from the selected set throws here, at the
  // start of the run, and not when the module is constructed.
  fTrackLabel = set->get<std::string>("TrackLabel");
  fMinX = set->get<double>("MinX");
  fMaxX = set->get<double>("MaxX");
  fMinY = set->get<double>("MinY");
  fMaxY = set->get<double>("MaxY");
  fMinZ = set->get<double>("MinZ");
  fMaxZ = set->get<double>("MaxZ");
  fP1MaxZ = set->get<double>("P1MaxZ");
  fMinT = set->get<double>("MinT");
  fMaxT = set->get<double>("MaxT");
}

// The limits themselves count as outside, since each comparison is strict. Before beginRun they
// are all zero and no point is contained.
bool NearlineAna::IsContained(double x, double y, double z) const
{
  // The partition comes from the event's own raw record, so analyze has to decode that record
  // before it tests tracks.
  const double zmax = fPartition == 1 ? fP1MaxZ : fMaxZ;
  return fMinX < x && x < fMaxX && fMinY < y && y < fMaxY && fMinZ < z && z < zmax;
}

// Fills the histograms of one set from one track. counter and trackMap are used only together with
// hitMap and must then be valid too.
void NearlineAna::fillTrack(const rb::Track& track, TrackSet& s, TH2D* hitMap, int (*counter)[kDCMs], TH2D* trackMap)
{
  const TVector3 start = track.Start(), stop = track.Stop(), d = track.Dir();
  const daqchannelmap::DAQChannelMap* map = hitMap ? art::ServiceHandle<cmap::CMap>()->Map() : nullptr;
  for (unsigned j = 0; j < track.NCell(); ++j) {
    const art::Ptr<rb::CellHit> hit = track.Cell(j);
    s.fPETrackHits->Fill(hit->PE());
    // PE is histogrammed for each hit, with or without maps; only the DCM bookkeeping below
    // depends on them.
    if (!hitMap) continue;
    const unsigned b = map->getDiBlock(hit->DaqChannel()), c = map->getDCM(hit->DaqChannel());
    // The test protects the counter array, whose indices are these numbers minus one. Hits outside
    // it are only counted, and endJob reports their total.
    if (b < 1 || b > unsigned(kDiBlocks) || c < 1 || c > unsigned(kDCMs)) {
      ++fOutsideLayout;
      continue;
    }
    hitMap->Fill(b, c);
    counter[b - 1][c - 1] += 1;
  }
  if (hitMap)
    for (int b = 1; b <= kDiBlocks; ++b)
      for (int c = 1; c <= kDCMs; ++c)
        if (counter[b - 1][c - 1] > fMinTrackHits) trackMap->Fill(b, c);
  // The mean time weights the hits by energy, unlike the slice mean in analyze, where each hit
  // counts the same.
  s.fTtrk->Fill(track.MeanTNS(rb::kByEnergy));
  s.fStartPointTrackXZ->Fill(start.Z(), start.X());
  s.fStartPointTrackYZ->Fill(start.Z(), start.Y());
  s.fStopPointTrackXZ->Fill(stop.Z(), stop.X());
  s.fStopPointTrackYZ->Fill(stop.Z(), stop.Y());
  s.fStartPointTrackXZCR->Fill(-start.Z(), -start.X());
  s.fStartPointTrackYZCR->Fill(-start.Z(), start.Y());
  s.fStopPointTrackXZCR->Fill(-stop.Z(), -stop.X());
  s.fStopPointTrackYZCR->Fill(-stop.Z(), stop.Y());
  // This is the straight distance between the two end points, not the length along the track.
  s.fTrackLength->Fill((stop - start).Mag());
  const TVector3 u = art::ServiceHandle<geo::Geometry>()->TarnBeamDirection();
  // The minus signs make the angles describe where the track came from: one going straight down
  // has d.Y() = -1, cosine 1 and zenith angle 0. The azimuth uses the horizontal part of the
  // direction, scaled to unit length.
  const double cosZenith = -d.Y(), cosAzimuth = -d.Z() / std::sqrt(d.X() * d.X() + d.Z() * d.Z());
  s.fTrackCosZenith->Fill(cosZenith);
  s.fTrackCosAzimuth->Fill(cosAzimuth);
  s.fTrackCosZenAzi->Fill(cosZenith, cosAzimuth);
  // The dot product is a cosine only if both the track direction and the beam direction have unit
  // length.
  s.fTrackCosTarn->Fill(d.Dot(u));
  const double zenith = std::acos(-d.Y()) * kRadToDeg;
  double azimuth = std::atan2(d.X(), -d.Z()) * kRadToDeg;
  // atan2 returns -180 to 180 degrees, while the histogram runs from 0 to 360. A direction of
  // (-0.6, 0, -0.8) gives about -36.9, which becomes 323.1.
  if (azimuth < 0) azimuth += 360;
  s.fTrackZenith->Fill(zenith);
  s.fTrackAzimuth->Fill(azimuth);
  s.fTrackZenAzi->Fill(zenith, azimuth);
  s.fTrackTarn->Fill(std::acos(d.Dot(u)) * kRadToDeg);
}

// Decodes the raw record first, then updates the job's time and event range, loops over the slices
// with their tracks, and fills the per-event counts last, once all slices have been added up.
void NearlineAna::analyze(const art::Event& evt)
{
  fNevents += 1;
  fLastRun = evt.run();
  fLastSubrun = evt.subRun();

  // Trouble with the raw record must not cost the event its slice and track histograms, so errors
  // are printed and the work goes on. Such an event adds nothing to the live time.
  try {
    const auto& flat = *evt.getValidHandle<std::vector<rawdata::FlatDAQData>>("daq");
    // Exactly one record is expected; an empty list takes the error branch as well.
    if (flat.size() == 1) {
      daqdataformats::RawEvent& raw = Decoder();
      raw.readData(flat[0].getRawBufferPointer(), flat[0].fRawBuffer.size());
      fPartition = raw.getPartition();
      const uint32_t length = raw.getTrigger()->getTriggerRange()->getTriggerLength();
      // The length is cut to whole hundreds and one more hundred is added: 550 becomes 600, which
      // adds 600 * 5e-7 = 3e-4.
      fLiveTime += (std::floor(length / 100.) * 100 + 100) * 5e-7;
    }
    else
      std::cerr << "Error:   More than one flat daq data object!" << std::endl;
  }
  catch (...) {
    // Any exception ends up here, one thrown while decoding as well as one for an absent product.
    std::cerr << "Error:   Flat DAQ data object missing!" << std::endl;
  }

  const uint64_t t = evt.time().value();
  const int e = int(evt.event());
  // Minimum and maximum are kept separately for time and event number, so the header does not
  // depend on the order in which events arrive.
  if (t < fStartTime) fStartTime = t;
  if (e < fFirstEvent) fFirstEvent = e;
  if (t > fEndTime) fEndTime = t;
  if (e > fLastEvent) fLastEvent = e;

  int NSlice = 0, N2DTrack = 0, N3DTrack = 0, N3DContTrk = 0, NTrackTot = 0;
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
  // The association is looked up by slice position, so at(i) below must use the same index as the
  // slice loop.
  const art::FindManyP<rb::Track> tracksOfSlice(slices, evt, fTrackLabel);

  for (std::size_t i = 0; i < slices->size(); ++i) {
    const rb::Cluster& slice = (*slices)[i];
    const unsigned NX = slice.NXCell(), NY = slice.NYCell();
    // Noise slices stay out of NSlice and therefore out of the slice to track comparisons at the
    // end.
    if (!slice.IsNoise()) ++NSlice;
    if (slice.IsNoise()) {
      fNumHitsNoise->Fill(NX + NY);
      fNumHitsXNoise->Fill(NX);
      fNumHitsYNoise->Fill(NY);
      for (unsigned j = 0; j < slice.NCell(); ++j) {
        const art::Ptr<rb::CellHit> hit = slice.Cell(j);
        fADCAllHits->Fill(hit->ADC());
        fADCNoiseHits->Fill(hit->ADC());
        fPEAllHits->Fill(hit->PE());
        fPENoiseHits->Fill(hit->PE());
      }
      // A noise slice gives only hit counts, ADC and PE. Its averages and any tracks attached to
      // it are skipped.
      continue;
    }

    double nx = 0, ny = 0, planeSum = 0, tSum = 0, t2Sum = 0, xCellSum = 0, yCellSum = 0;
    // The limits start inverted so that the first hit sets both. In a slice without X hits CXhi -
    // CXlo stays at -2000000, which goes to the underflow of fPCXdiff; the same holds for Y.
    double Phi = -1000000, Plo = 1000000, CXhi = -1000000, CXlo = 1000000, CYhi = -1000000, CYlo = 1000000;
    for (unsigned j = 0; j < slice.NCell(); ++j) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(j);
      fADCAllHits->Fill(hit->ADC());
      fADCNonNoiseHits->Fill(hit->ADC());
      fPEAllHits->Fill(hit->PE());
      fPENonNoiseHits->Fill(hit->PE());
      // Times are summed in µs, which keeps the squares small; the results are turned back into ns
      // after the loop.
      const double p = hit->Plane(), tus = hit->TNS() / 1000., c = hit->Cell();
      planeSum += p;
      tSum += tus;
      t2Sum += tus * tus;
      Phi = std::max(Phi, p);
      Plo = std::min(Plo, p);
      if (hit->View() == geo::kX) {
        xCellSum += c;
        nx += 1;
        CXhi = std::max(CXhi, c);
        CXlo = std::min(CXlo, c);
      }
      else if (hit->View() == geo::kY) {
        yCellSum += c;
        ny += 1;
        CYhi = std::max(CYhi, c);
        CYlo = std::min(CYlo, c);
      }
      else
        xCellSum = yCellSum = 1e9;
    }
    const double n = nx + ny;
    double meanPlane = -100, meanTime = -100, spread = -100;
    if (nx != 0 || ny != 0) {
      meanPlane = planeSum / n;
      meanTime = tSum / n;
      // Root of the mean square minus the squared mean: hits at 1 and 3 µs have mean 2 and mean
      // square 5, so the spread is 1 µs, stored as 1000 ns.
      spread = std::sqrt(t2Sum / n - meanTime * meanTime) * 1000;
      // Must follow the spread, which needs the mean still in µs.
      meanTime *= 1000;
    }
    // A view without hits gets -100, which lies below the cell axis of fPCXave and fPCYave, so it
    // cannot pass for a real cell.
    const double meanX = nx != 0 ? xCellSum / nx : -100, meanY = ny != 0 ? yCellSum / ny : -100;
    fNumHits->Fill(NX + NY);
    fNumHitsX->Fill(NX);
    fNumHitsY->Fill(NY);
    fPCXave->Fill(meanPlane, meanX);
    fPCYave->Fill(meanPlane, meanY);
    fPCXaveCR->Fill(-meanPlane, -meanX);
    fPCYaveCR->Fill(-meanPlane, meanY);
    fPCXdiff->Fill(Phi - Plo, CXhi - CXlo);
    fPCYdiff->Fill(Phi - Plo, CYhi - CYlo);
    fTave->Fill(meanTime);
    fTsd->Fill(spread);

    int NHit3Dtracks = 0;
    // Without this reset, hits of the previous slice would count towards MinTrackHits in this one.
    for (auto& row : counter2D)
      for (int& v : row) v = 0;
    for (auto& row : counter3D)
      for (int& v : row) v = 0;
    // If the track product is absent the loop is skipped. The slice then counts as having no
    // tracks, and its hit ratio is filled as 0.
    if (tracksOfSlice.isValid()) {
      const auto& tracks = tracksOfSlice.at(i);
      const int m = int(tracks.size());
      for (const art::Ptr<rb::Track>& track : tracks) {
        NTrackTot += m;
        if (track->Is3D()) {
          ++N3DTrack;
          // Sums the hits of each 3D track, so a hit shared by two tracks counts twice and the
          // ratio below can exceed 1.
          NHit3Dtracks += int(track->NCell());
          fillTrack(*track, fAll3D, f3DHitNum, counter3D, f3DTrackNum);
          const TVector3 start = track->Start(), stop = track->Stop();
          // Both ends have to lie inside the limits; a track that starts inside and leaves is not
          // contained.
          if (IsContained(start.X(), start.Y(), start.Z()) && IsContained(stop.X(), stop.Y(), stop.Z())) {
            ++N3DContTrk;
            // Contained tracks are filled a second time, into their own set. No maps are passed,
            // because the fAll3D call has already counted these hits.
            fillTrack(*track, fCont3D, nullptr, nullptr, nullptr);
          }
        }
        else {
          ++N2DTrack;
          fillTrack(*track, fAll2D, f2DHitNum, counter2D, f2DTrackNum);
        }
      }
    }
    // Held as a double so that the ratios below are not cut to whole numbers: 30 of 40 hits give
    // 0.75.
    const double h = NX + NY;
    fSliceTrackNHitRatio->Fill(NHit3Dtracks / h);
    fSliceTrackNHitRatioVSnhit->Fill(h, NHit3Dtracks / h);
  }

  fNumSlices->Fill(NSlice);
  fAll2D.fNumTracks->Fill(N2DTrack);
  fAll3D.fNumTracks->Fill(N3DTrack);
  fCont3D.fNumTracks->Fill(N3DContTrk);
  fAll2D.fTrackFraction->Fill(double(N2DTrack) / double(NTrackTot));
  fAll3D.fTrackFraction->Fill(double(N3DTrack) / double(NTrackTot));
  fCont3D.fTrackFraction->Fill(double(N3DContTrk) / double(NTrackTot));
  // With 10 slices and 4 tracks the difference is 6 and the ratio in fSliceTrackRatio is 0.4.
  // Tracks of noise slices are in neither number.
  fDeltaSliceTrack->Fill(NSlice - N3DTrack);
  fSliceTrackRatio->Fill(double(N3DTrack) / double(NSlice));
}

void NearlineAna::endJob()
{
  // SplitTime writes straight into the members that the header branches point at, so both calls
  // must come before Fill.
  SplitTime(fStartTime, fStartYear, fStartMonth, fStartDay, fStartHour);
  SplitTime(fEndTime, fEndYear, fEndMonth, fEndDay, fEndHour);
  // The tree is filled nowhere else. Run and subrun are those of the last event analysed, while
  // the other values span the job.
  fHeader->Fill();
  // Reported once here rather than per hit, which could flood the log. Hits of contained tracks
  // are not counted twice, as their second fill has no map.
  if (fOutsideLayout > 0)
    mf::LogWarning("NearlineAna") << fOutsideLayout
                                  << " track hits lay outside diblocks 1-14 or DCMs 1-12 and were left out of the DCM "
                                     "counters";
}

}  // namespace comi

DEFINE_ART_MODULE(comi::NearlineAna)
