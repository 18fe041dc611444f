// comi::DataCheck: the data-quality audit of one subrun. Over the job it counts events, empty and
// noise-only events, keeps the trigger type and the first and last event times, and histograms
// slices, calibrated and raw hits per channel and board, and events by board per DCM. At the end
// it derives occupancies, a Landau fit, active channels and boards and a good-run status, prints a
// summary, writes one commissioning row per subrun and appends the boards that switched off or
// came back to a report file (docs/commissioning.md).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDatabase/Table.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "RunHistory/RunHistory.h"
#include "TF1.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TH3F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace comi {

namespace {

/// Seconds since the epoch as "%Y-%m-%d %H:%M:%S" in the process's local time zone.
std::string TimeText(std::time_t t)
{
  // localtime_r fills this local struct instead of a shared static one. The text takes 19
  // characters and a terminator, which fits the 32 bytes. A time of 0, left where no event set it,
  // comes out as the epoch in local time.
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

/// Boards of a DCM when the first DCM of the run has no board list to count.
constexpr int kBoardsPerDCM = 64;

}  // namespace

// Gathers counts and histograms event by event and leaves derived numbers to the end of the job,
// when totals such as fNevents and fNGoodChannels are final. beginSubRun loads the run history and
// makes a histogram per DCM, analyze fills these by slot number, and endJob scales, fits, judges
// and prints before it calls writeRow and writeReport. The slot order of vDCMs is shared by
// beginSubRun, analyze and writeReport, so a change in one has to be made in the others. The
// counters are not reset between subruns.
class DataCheck : public art::EDAnalyzer {
public:
  explicit DataCheck(const fhicl::ParameterSet& p);
  void beginJob() override;
  void beginSubRun(const art::SubRun& sr) override;
  void analyze(const art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& p);
  void endJob() override;
  void endSubRun(const art::SubRun&) override {}

private:
  /// Writes the row unless the subrun is stored; throws naming table and detector on failure.
  void writeRow(const std::string& table, int detId, const std::string& detName, unsigned status, float meanHits);
  void writeReport(int detId);

  TH1F *fNSlices = nullptr, *fNHitsPerSlice = nullptr, *fNHitsPerSliceNoNoise = nullptr, *fSliceLength = nullptr,
       *fNHitsPerEvent = nullptr;
  TH2F *fPlaneVCell = nullptr, *fPlaneVCellRaw = nullptr, *fChannelMap = nullptr;
  TH3F* fBlocDcmFeb = nullptr;
  TH1F *fOccupancy = nullptr, *fEmptyEvents = nullptr, *fNoiseEvents = nullptr, *fNEvents = nullptr;
  TH2F* fDCM_temp = nullptr;
  // Event-by-board histograms, one per DCM in the order of the run history. The pointers are not
  // deleted here because the output file of TFileService owns the histograms.
  std::vector<TH2F*> vDCMs;
  int fRun = -999, fSubRun = -999;
  uint32_t fNevents = 0, fNempty = 0, fNoise = 0;
  uint32_t fTriggerType = uint32_t(-999);
  uint32_t fNGoodChannels = 0, fNRawChannels = 0;
  int fDCM_FEB[4][3][64] = {};
  // Number of boards with a raw hit for diblock d and DCM c, at [d - 1][c - 1]; set in endJob from
  // fBlocDcmFeb.
  int fDCM_nFEB[4][3] = {};
  // Seconds since the epoch. 0 means "not set yet", which is how analyze recognises the first
  // event and the first one with raw digits.
  std::time_t fFirstEventTimeStamp = 0, fFirstNonEmptyEventTimeStamp = 0, fLastNonEmptyEventTimeStamp = 0,
              fLastEventTimeStamp = 0;
  int fWriteToDB = 0, fIsNearline = 0;
  // Calibrated hits per event, kept for the whole job because they are divided by fNGoodChannels,
  // which is known just in endJob.
  std::vector<float> fNHits;
  uint32_t fNDCM = 0;
  std::string fSlicerModule, fCalHitModule, fRawDigitModule, fRawDataLabel, fSoftwareRelease, fReportDir;
  bool fWarnedNoTrigger = false;
  std::unique_ptr<TF1> fFit;
  std::unique_ptr<onyx::database::Table> fTable;
  /// The run's readout structure, loaded at the subrun's start and used again for the report.
  std::unique_ptr<onyx::dbi::RunHistory> fRunHistory;
};

DataCheck::DataCheck(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

// The two raw data labels fall back to "daq"; the other keys have no default, so a missing one
// throws when the module is constructed.
void DataCheck::reconfigure(const fhicl::ParameterSet& p)
{
  fSlicerModule = p.get<std::string>("SlicerModule");
  fCalHitModule = p.get<std::string>("CalHitModule");
  fRawDigitModule = p.get<std::string>("RawDigitModule", "daq");
  fRawDataLabel = p.get<std::string>("RawDataLabel", "daq");
  fWriteToDB = p.get<int>("WriteToDB");
  fIsNearline = p.get<int>("Nearline");
  fReportDir = p.get<std::string>("ReportDir");
}

void DataCheck::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fNSlices = tfs->make<TH1F>("fNSlices", ";NSlices;Events", 100, 0, 100);
  fNHitsPerSlice = tfs->make<TH1F>("fNHitsPerSlice", ";NHits;Slices", 100, 0, 100);
  fNHitsPerSliceNoNoise = tfs->make<TH1F>("fNHitsPerSliceNoNoise", ";NHits;Slices", 100, 0, 100);
  fSliceLength = tfs->make<TH1F>("fSliceLength", ";Slice Duration; NSlices", 550, 0, 5500);
  fNHitsPerEvent = tfs->make<TH1F>("fNHitsPerEvent", ";NHits/NGoodChannels;Events", 100, 0, 0.5);
  // The bins are centred on whole numbers, so plane p and cell c fall in bin (p + 1, c + 1).
  // endJob uses the same bin numbers for this histogram, fPlaneVCellRaw and fChannelMap, so the
  // three need equal axes.
  fPlaneVCell = tfs->make<TH2F>("fPlaneVCell", ";Plane Number;Cell Number", 910, -0.5, 909.5, 394, -0.5, 393.5);
  fPlaneVCellRaw = tfs->make<TH2F>("fPlaneVCellRaw", ";Plane Number;Cell Number", 910, -0.5, 909.5, 394, -0.5, 393.5);
  fChannelMap = tfs->make<TH2F>("fChannelMap", "Channel Map;Plane Number;Cell Number", 910, -0.5, 909.5, 394, -0.5,
                                393.5);
  fBlocDcmFeb = tfs->make<TH3F>("fBlockDcmFeb", "Channel Map;Diblock; DCM;FEB", 14, -0.5, 13.5, 12, -0.5, 11.5, 64,
                                -0.5, 63.5);
  // Covers 0.001 to 1 hit per event on a logarithmic scale. endJob fills silent channels at -6,
  // which puts them in the underflow, away from the fitted bins.
  fOccupancy = tfs->make<TH1F>("fOccupancy", ";log of Occupancy;Channels", 200, -3, 0);
  fEmptyEvents = tfs->make<TH1F>("fEmptyEvents", ";;Number of empty events", 2, 0, 2);
  fNoiseEvents = tfs->make<TH1F>("fNoiseEvents", ";;Number of events with noise only slice", 2, 0, 2);
  fNEvents = tfs->make<TH1F>("fNEvents", ";;Number of events", 2, 0, 2);
  for (auto& dcm : fDCM_FEB)
    for (auto& feb : dcm)
      for (int& n : feb) n = 0;
  for (auto& d : fDCM_nFEB)
    for (int& n : d) n = 0;
}

void DataCheck::beginSubRun(const art::SubRun& sr)
{
  const int detId = int(art::ServiceHandle<geo::Geometry>()->DetId());
  // The first subrun fixes the run number, which the run history, the report's name and the table
  // key then share.
  if (fRun < 0) fRun = int(sr.run());
  fRunHistory = std::make_unique<onyx::dbi::RunHistory>(fRun, onyxdaq::cnv::DetId(detId));
  onyx::dbi::RunHistory& rh = *fRunHistory;
  rh.LoadDAQRunHistory();
  // The first DCM's board list sets the board axis; a run without one gets a DCM's full count.
  const onyx::dbi::RunHistory::DiBlock& first = rh.GetDiBlock(0, true);
  float nFEB = kBoardsPerDCM;
  // One board count serves as the axis of the histograms made below, which lets writeReport take
  // the binning from a single one of them.
  if (!first.dcm.empty() && !first.dcm[0].feb.empty()) nFEB = float(first.dcm[0].feb.size());
  art::ServiceHandle<art::TFileService> tfs;
  std::size_t s = 0;
  for (int i = 0; i < rh.NDiBlocks(); ++i)
    for (const onyx::dbi::RunHistory::DCM& dcm : rh.GetDiBlock(i, true).dcm) {
      // 100 bins over 38000 events make each bin 380 events wide, and this is the time step in
      // which writeReport sees a board switch off or come back.
      TH2F* h = tfs->make<TH2F>(dcm.appname.c_str(), ";Event;FEB", 100, 0, 38000, int(nFEB), 0, nFEB);
      // A later subrun replaces the pointers from slot 0 on, so the slot numbers computed in
      // analyze stay valid and lead to the newest histograms.
      if (s < vDCMs.size())
        vDCMs[s] = h;
      else
        vDCMs.push_back(h);
      ++s;
    }
}

void DataCheck::analyze(const art::Event& evt)
{
  const int detId = int(art::ServiceHandle<geo::Geometry>()->DetId());
  // The upper 32 bits of the event time are taken as whole seconds; the lower half is dropped.
  const std::time_t t = std::time_t(evt.time().value() >> 32);
  const auto& triggers = *evt.getValidHandle<std::vector<rawdata::RawTrigger>>(fRawDataLabel);
  if (!triggers.empty())
    fTriggerType = triggers.front().fTriggerMask_TriggerType;
  else if (!fWarnedNoTrigger) {
    fWarnedNoTrigger = true;
    mf::LogWarning("DataCheck") << "event " << evt.id() << " has no trigger record under \"" << fRawDataLabel
                                << "\": the trigger type stays " << fTriggerType << " (warned once per job)";
  }
  if (fRun < 0) fRun = int(evt.run());
  if (fSubRun < 0) fSubRun = int(evt.subRun());
  if (fFirstEventTimeStamp == 0) fFirstEventTimeStamp = t;
  fLastEventTimeStamp = t;
  // Raised before the digits are read, because it is also the x value in the DCM histograms: the
  // first event is filled at 1.
  ++fNevents;
  fNEvents->Fill(1);

  const auto& slices = *evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerModule);
  // An event without slices still counts in fNevents and in the first and last event times, but
  // adds nothing to the hit histograms or to the empty and noise counts, which come after this
  // return.
  if (slices.empty()) {
    mf::LogWarning("No Slices") << "No Slices in the input file";
    return;
  }
  fNSlices->Fill(slices.size());
  for (const rb::Cluster& slice : slices) {
    fNHitsPerSlice->Fill(slice.NCell());
    // Noise slices stay in fNHitsPerSlice but are kept out of the duration and the no-noise
    // histogram.
    if (slice.IsNoise()) continue;
    // A slice without cells has no hit times to take an extent from, so it gets no duration entry.
    if (slice.NCell() != 0) fSliceLength->Fill(slice.ExtentTNS());
    fNHitsPerSliceNoNoise->Fill(slice.NCell());
  }

  const auto& hits = *evt.getValidHandle<std::vector<rb::CellHit>>(fCalHitModule);
  for (const rb::CellHit& h : hits) fPlaneVCell->Fill(h.Plane(), h.Cell());

  const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDigitModule);
  const daqchannelmap::DAQChannelMap& map = *art::ServiceHandle<cmap::CMap>()->Map();
  for (const rawdata::RawDigit& d : digits) {
    const uint32_t dchan = d.DaqChannel();
    const unsigned f = map.getFEB(dchan), c = map.getDCM(dchan), b = map.getDiBlock(dchan);
    const uint32_t l = map.ToLChan(dchan);
    fPlaneVCellRaw->Fill(map.getPlane(l), map.getCell(l));
    fBlocDcmFeb->Fill(b, c, f);
    if (b == 1 && c >= 1 && c <= 11 && f < 64) fDCM_FEB[(c - 1) / 3][(c - 1) % 3][f] += 1;  // (c - 1) * 64 + f
    // Position of the DCM in vDCMs, with diblocks and DCMs counted from 1. Diblock 2, DCM 3 gives
    // 12 + 2 = 14 for detectors 1 and 2, and 3 + 2 = 5 for detector 3. This matches vDCMs while
    // the run history lists the diblocks in order with 12 or 3 DCMs each. The signed type turns a
    // diblock of 0 into a negative slot, where unsigned arithmetic would wrap round.
    long slot = -1;
    if (detId == 1 || detId == 2)
      slot = (long(b) - 1) * 12 + (long(c) - 1);
    else if (detId == 3)
      slot = (long(b) - 1) * 3 + (long(c) - 1);
    else {
      std::cout << "no such detector!!!!!!!!!!!!!" << std::endl;
      continue;
    }
    // Ends the job instead of indexing outside the vector when a hit names a DCM that the run
    // history does not have.
    if (slot < 0 || std::size_t(slot) >= vDCMs.size())
      throw cet::exception("DataCheck") << "raw hit of diblock " << b << ", DCM " << c << " belongs to DCM slot "
                                        << slot << ", beyond the " << vDCMs.size()
                                        << " DCMs of the run's history\n";
    vDCMs[std::size_t(slot)]->Fill(fNevents, f);
  }
  // These times depend on raw digits, while fNempty below depends on calibrated hits, so an event
  // can count as empty and still set them.
  if (!digits.empty()) {
    if (fFirstNonEmptyEventTimeStamp == 0) fFirstNonEmptyEventTimeStamp = t;
    fLastNonEmptyEventTimeStamp = t;
  }
  // An event with hits and exactly one slice counts as noise only; the slice's own noise flag is
  // not consulted. With hits and two or more slices it counts as neither noise nor empty.
  if (!hits.empty()) {
    if (slices.size() == 1) {
      ++fNoise;
      fNoiseEvents->Fill(1);
    }
  }
  else {
    ++fNempty;
    fEmptyEvents->Fill(1);
  }
  fNHits.push_back(float(hits.size()));
}

void DataCheck::endJob()
{
  const int detId = int(art::ServiceHandle<geo::Geometry>()->DetId());
  const std::string detName = onyxdaq::cnv::DetInfo::GetName(detId);

  // Turns hit totals into mean hits per event, and has to come before the loop, whose logarithm
  // expects that scale: 50 hits of a channel in 5000 events become 0.01, which is filled as -2.
  fPlaneVCell->Scale(1 / float(fNevents));
  fPlaneVCellRaw->Scale(1 / float(fNevents));
  for (int x = 1; x <= fPlaneVCell->GetNbinsX(); ++x)
    for (int y = 1; y <= fPlaneVCell->GetNbinsY(); ++y) {
      const double c = fPlaneVCell->GetBinContent(x, y);
      if (c > 0) {
        ++fNGoodChannels;
        fChannelMap->SetBinContent(x, y, 1);
        fOccupancy->Fill(std::log10(c));
      }
      else
        fOccupancy->Fill(-6);
      if (fPlaneVCellRaw->GetBinContent(x, y) > 0) ++fNRawChannels;
    }
  fFit = std::make_unique<TF1>("f1", "landau", 0, 1);
  // In ROOT's landau, parameter 1 is the most probable value and parameter 2 the width. The
  // printout and writeRow read them from fFit, so the fit has to be done first.
  fOccupancy->Fit(fFit.get(), "");
  // Has to follow the loop above, which completes fNGoodChannels. An event with 3000 hits in a
  // detector with 10000 good channels is filled at 0.3.
  for (float h : fNHits) fNHitsPerEvent->Fill(h / float(fNGoodChannels));

  std::cout << fBlocDcmFeb->GetNbinsX() << std::endl;
  // Adds one per combination of diblock, DCM and board with a raw hit, so three boards of the same
  // DCM raise fNDCM by 3.
  for (int x = 1; x <= 14; ++x)
    for (int y = 1; y <= 12; ++y)
      for (int z = 1; z <= 64; ++z)
        if (fBlocDcmFeb->GetBinContent(x, y, z) != 0) ++fNDCM;
  // Boards with raw hits per DCM slot (diblock d, DCM c); the histogram's bin of d is d + 1.
  for (int d = 1; d <= 4; ++d)
    for (int c = 1; c <= 3; ++c) {
      // Counts boards, not hits: a board with one hit and a board with a thousand add 1 each.
      // Diblock 2, DCM 3 reads bins 3 and 4 and is stored at [1][2].
      int n = 0;
      for (int z = 1; z <= 64; ++z)
        if (fBlocDcmFeb->GetBinContent(d + 1, c + 1, z) != 0) ++n;
      fDCM_nFEB[d - 1][c - 1] = n;
    }

  // An unset release is stored as "unknown": an empty text is refused by the row, so the stored
  // row would never be found again and every rerun would write another.
  const char* release = std::getenv("SRT_BASE_RELEASE");
  fSoftwareRelease = (release != nullptr && *release != '\0') ? release : "unknown";

  const float emptyFrac = float(fNempty) / float(fNevents);
  // The noise fraction refers to the events not counted as empty: with 100 events, 20 empty and 16
  // noise, it is 16 / 80 = 0.2. If all events are empty the divisor would be 0, so the fraction is
  // set to 0; the empty fraction of 1 then keeps the status at 0.
  const float noiseFrac = fNempty != fNevents ? float(fNoise) / float(fNevents - fNempty) : 0.f;
  const float meanHits = float(fNHitsPerEvent->GetMean());
  unsigned status = 0;
  // Status 1 marks a good run. The noise limit depends on the run number, so a noise fraction of
  // 0.2 passes in run 13000 but fails in run 12000. The mean hits per good channel must lie
  // strictly between 0 and 0.06. Runs up to 11569 keep status 0.
  if (fRun > 11569 && fRun <= 12977)
    status = (emptyFrac < 1 && noiseFrac < 0.1 && meanHits < 0.06 && meanHits > 0) ? 1 : 0;
  else if (fRun > 12978)
    status = (emptyFrac < 1 && noiseFrac < 0.25 && meanHits < 0.06 && meanHits > 0) ? 1 : 0;

  std::cout << "detector=" << detName << "\n"
            << "run=" << fRun << "\n"
            << "subrun=" << fSubRun << "\n"
            << "triggertype=" << fTriggerType << "\n"
            << "nevents=" << fNevents << "\n"
            << "nemptyevents=" << fNempty << "\n"
            << "nnoiseevents=" << fNoise << "\n"
            << "nactivechannels=" << fNGoodChannels << "\n"
            << "nrawactivechannels=" << fNRawChannels << "\n"
            << "nslices=" << fNSlices->GetMean() << "\n"
            << "sliceduration=" << fSliceLength->GetMean() << "\n"
            << "hitsperslice=" << fNHitsPerSlice->GetMean() << "\n"
            << "hitsperslicenonoise=" << fNHitsPerSliceNoNoise->GetMean() << "\n"
            << "hitsperevent=" << fNHitsPerEvent->GetMean() << "\n"
            << "occupancympv=" << fFit->GetParameter(1) << "\n"
            << "occupancysigma=" << fFit->GetParameter(2) << "\n"
            << "software release=" << fSoftwareRelease << "\n"
            << "Good Run Status= " << status << "\n"
            << "Number of active DCMs= " << fNDCM << "\n";
  for (int d = 1; d <= 4; ++d)
    for (int c = 1; c <= 3; ++c) std::cout << "nfebfor DCM" << d << "-" << c << "=" << fDCM_nFEB[d - 1][c - 1] << "\n";
  std::cout << "Time of First Event=           " << TimeText(fFirstEventTimeStamp) << "\n"
            << "Time of First Non Empty Event= " << TimeText(fFirstNonEmptyEventTimeStamp) << "\n"
            << "Time of Last Non Empty Event=  " << TimeText(fLastNonEmptyEventTimeStamp) << "\n"
            << "Time of Last Event=            " << TimeText(fLastEventTimeStamp) << std::endl;

  // A refused row still lets the report be written; the job then ends with the row's error.
  std::string rowError;
  if (fWriteToDB != 0) {
    // Nearline jobs use a table of their own, and the search for an already stored row looks at
    // the chosen table alone.
    const std::string table =
        fIsNearline == 0 ? "/Commissioning/tables/DataCheck.xml" : "/Commissioning/tables/NearlineTable.xml";
    try {
      writeRow(table, detId, detName, status, meanHits);
    }
    catch (const cet::exception& e) {
      rowError = e.what();
    }
  }
  writeReport(detId);
  // Just the text of the first exception survives, so its table and detector names have to be part
  // of the message, as writeRow sees to.
  if (!rowError.empty()) throw cet::exception("DataCheck") << rowError;
}

void DataCheck::writeRow(const std::string& tableFile, int detId, const std::string& detName, unsigned status,
                         float meanHits)
{
  const auto fail = [&](const std::string& what) {
    return cet::exception("DataCheck") << "table " << tableFile << " of detector " << detName << ": " << what
                                       << " (the database's reason on standard error above)\n";
  };
  // Sets the key, loads the matching rows and tells whether there is one. It runs before the
  // insert and again after a refused one, so both lookups use the same key. An unknown detector or
  // a failed read throws, so neither is mistaken for "no row stored".
  const auto loadStored = [&](onyx::database::Table& t) {
    if (!t.SetDetector(detId)) throw fail("the detector has no schema");
    t.SetValidityRange("detector", detName);
    t.SetValidityRange("run", fRun);
    t.SetValidityRange("subrun", fSubRun);
    t.SetValidityRange("triggertype", fTriggerType);
    t.SetValidityRange("softwarerelease", fSoftwareRelease);
    if (!t.LoadFromDB()) throw fail("reading the stored rows failed");
    return t.NRow() > 0;
  };
  fTable = std::make_unique<onyx::database::Table>(tableFile);
  if (loadStored(*fTable)) {
    std::cerr << " Subrun metrics is already in the database " << std::endl;
    return;
  }
  std::cout << " Writting subrun metrics to the database " << std::endl;
  std::unique_ptr<onyx::database::Row> row(fTable->NewRow());
  // Collects the result of the Set calls. &= does not short-circuit, so later columns are still
  // set after a refusal, and the single test below keeps an incomplete row from being added.
  bool ok = true;
  ok &= row->Set("detector", detName);
  ok &= row->Set("run", fRun);
  ok &= row->Set("subrun", fSubRun);
  ok &= row->Set("triggertype", fTriggerType);
  ok &= row->Set("nevents", fNevents);
  ok &= row->Set("nemptyevents", fNempty);
  ok &= row->Set("nnoiseevents", fNoise);
  ok &= row->Set("nactivechannels", fNGoodChannels);
  ok &= row->Set("nrawactivechannels", fNRawChannels);
  ok &= row->Set("firsteventtime", TimeText(fFirstEventTimeStamp));
  // If no event had raw digits, both non-empty times are still 0 and the epoch is stored for them.
  ok &= row->Set("firstnonemptyeventtime", TimeText(fFirstNonEmptyEventTimeStamp));
  ok &= row->Set("lastnonemptyeventtime", TimeText(fLastNonEmptyEventTimeStamp));
  ok &= row->Set("lasteventtime", TimeText(fLastEventTimeStamp));
  ok &= row->Set("nslices", fNSlices->GetMean());
  ok &= row->Set("sliceduration", fSliceLength->GetMean());
  ok &= row->Set("hitsperslice", fNHitsPerSlice->GetMean());
  ok &= row->Set("hitsperslicenonoise", fNHitsPerSliceNoNoise->GetMean());
  ok &= row->Set("hitsperevent", double(meanHits));
  ok &= row->Set("occupancympv", fFit->GetParameter(1));
  ok &= row->Set("occupancysigma", fFit->GetParameter(2));
  ok &= row->Set("softwarerelease", fSoftwareRelease);
  ok &= row->Set("status", status);
  ok &= row->Set("nDCMs", fNDCM);
  const char* dcmColumns[11] = {"DCM11", "DCM12", "DCM13", "DCM21", "DCM22", "DCM23",
                                "DCM31", "DCM32", "DCM33", "DCM41", "DCM42"};
  // Walks the counts row by row, so the order of the names has to follow the indices: k = 7 gives
  // [2][1], which is diblock 3, DCM 2, and goes to column DCM32.
  for (int k = 0; k < 11; ++k) ok &= row->Set(dcmColumns[k], fDCM_nFEB[k / 3][k % 3]);
  if (!ok) throw fail("a column of the row was refused");
  fTable->AddRow(row.get());
  row.reset();
  if (fTable->WriteToDB(true)) return;
  // A refused insert may be a concurrent writer that stored the same row first (the validity
  // columns are unique): that row is the one we meant to write.
  onyx::database::Table check(tableFile);
  if (loadStored(check)) {
    std::cerr << " Subrun metrics is already in the database " << std::endl;
    return;
  }
  throw fail("writing the row failed");
}

// Follows each board along the event axis and notes where it goes from having hits to having none,
// or back. It relies on the binning and slot order set in beginSubRun and on the final value of
// fNevents.
void DataCheck::writeReport(int detId)
{
  // The history is normally left over from beginSubRun; it is created here when no subrun start
  // has made one.
  if (!fRunHistory) fRunHistory = std::make_unique<onyx::dbi::RunHistory>(fRun, onyxdaq::cnv::DetId(detId));
  onyx::dbi::RunHistory& rh = *fRunHistory;
  rh.LoadDAQRunHistory();
  // ReportDir is joined without a separator, so it has to end in a slash to act as a directory.
  // Run 12000, subrun 5 gives the name feb_shutoff_r12000_s5.txt.
  const std::string path =
      fReportDir + "feb_shutoff_r" + std::to_string(fRun) + "_s" + std::to_string(fSubRun) + ".txt";
  // Append mode keeps the lines already there, so a repeated job for the same subrun adds its
  // lines after the old ones.
  std::ofstream report(path, std::ios::app);
  // A report that cannot be opened does not end the job: the good() tests below then skip the
  // writing.
  if (!report) mf::LogWarning("DataCheck") << "cannot open the board report \"" << path << "\": no report lines written";
  const TH2F* slot1 = vDCMs.at(1);
  // Rounds down to the bins that are complete, because a partly filled last bin could look like a
  // board switching off. 1000 events / 380 = 2.63 gives 2 bins. Below 760 events there is at most
  // one bin, so nothing is compared.
  const int nbinx = int(fNevents / slot1->GetXaxis()->GetBinWidth(1));
  const int nbiny = slot1->GetNbinsY();
  std::size_t s = 0;
  for (int i = 0; i < rh.NDiBlocks(); ++i)
    for (const onyx::dbi::RunHistory::DCM& dcm : rh.GetDiBlock(i, true).dcm) {
      const TH2F* h = vDCMs.at(s);
      for (int j = 0; j < nbiny; ++j) {
        // The axis can have more boards than this DCM's list; the extra ones are reported as not
        // cool instead of being read past the end of the list.
        const bool cool = j < int(dcm.feb.size()) && dcm.feb[std::size_t(j)].isCooled;
        const std::string coolText = cool ? "is cool" : "is not cool";
        int prev = 999, curr = 999;
        for (int k = 0; k < nbinx; ++k) {
          // Reduces a bin to hits or no hits, so a mere drop in rate is not reported. Contents of
          // 40, 0, 0, 12 become 1, 0, 0, 1, which gives a shut-off at k = 1 and a return at k = 3.
          // The first bin has no predecessor, hence the k > 0 tests.
          curr = h->GetBinContent(k + 1, j + 1) == 0 ? 0 : 1;
          if (k > 0 && prev > curr && report.good())
            report << "FEB" << j << " in " << dcm.appname << " shutoff in subrun" << fSubRun << ". This feb is "
                   << coolText << "\n";
          else if (k > 0 && prev < curr && report.good())
            report << "FEB" << j << " in " << dcm.appname << " came back in subrun" << fSubRun << ". This feb is "
                   << coolText << "\n";
          prev = curr;
        }
      }
      // Advances once per DCM in the same nested order as in beginSubRun, which is what pairs a
      // DCM of the history with its own histogram.
      ++s;
    }
}

}  // namespace comi

DEFINE_ART_MODULE(comi::DataCheck)
