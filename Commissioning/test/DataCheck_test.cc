// The data-quality audit against the test conditions server (TZ=UTC): the printed summary and the
// row holding the same values, a rerun that finds its row, the two tables and no writing, the
// status rules of the run ranges, the board report over the filled event bins, the DCM slots of
// the far detector and the prototype, and the errors of a refused row and an unwritable report.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "OnyxDatabase/Table.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "Geometry/Geometry.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TList.h"

namespace {

struct PlannedSlice {
  bool noise;
  std::vector<int> hits;  // indices into the event's calibrated hits
};
struct PlannedEvent {
  int triggerType = 4;                          // -1: an empty trigger collection
  std::vector<std::pair<int, int>> hits;        // calibrated hits (plane, cell)
  std::vector<PlannedSlice> slices;
  std::vector<std::array<unsigned, 3>> digits;  // raw hits (diblock, DCM, board), pixel 0
};
std::vector<PlannedEvent> gEvents;

}  // namespace

namespace dctest {

class DCHits : public art::EDProducer {
public:
  explicit DCHits(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rawdata::RawDigit>>();
    produces<std::vector<rawdata::RawTrigger>>();
  }
  void produce(art::Event& e) override
  {
    const PlannedEvent& p = gEvents.at(e.event() - 1);
    const int det = int(art::ServiceHandle<geo::Geometry>()->DetId());
    const auto* map = daqchannelmap::DAQChannelMap::getInstance(det);
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const auto& [plane, cell] : p.hits) {
      rb::CellHit h;
      h.SetPlane(static_cast<unsigned short>(plane));
      h.SetCell(static_cast<unsigned short>(cell));
      h.SetTNS(float(100 * hits->size()), true);
      hits->push_back(h);
    }
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    for (const auto& d : p.digits) {
      const auto dchan = daqchannelmap::DAQChannelMap::encodeDChan(det, d[0], d[1], d[2], 0);
      digits->emplace_back(map->ToLChan(dchan), dchan, std::vector<int16_t>{500}, 0);
    }
    auto triggers = std::make_unique<std::vector<rawdata::RawTrigger>>();
    if (p.triggerType >= 0) {
      triggers->emplace_back();
      triggers->back().fTriggerMask_TriggerType = uint8_t(p.triggerType);
    }
    e.put(std::move(hits));
    e.put(std::move(digits));
    e.put(std::move(triggers));
  }
};

class DCSlices : public art::EDProducer {
public:
  explicit DCSlices(const fhicl::ParameterSet&) { produces<std::vector<rb::Cluster>>(); }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    for (const PlannedSlice& s : gEvents.at(e.event() - 1).slices) {
      rb::Cluster c;
      for (int i : s.hits) c.Add(art::Ptr<rb::CellHit>(hits, std::size_t(i)));
      c.SetNoise(s.noise);
      slices->push_back(c);
    }
    e.put(std::move(slices));
  }
};

}  // namespace dctest

DEFINE_ART_MODULE(dctest::DCHits)
DEFINE_ART_MODULE(dctest::DCSlices)

namespace {

struct Result {
  std::string out, err, error;  // error: the job's exception text, empty when it ended well
};

std::string ReportDir() { return testing::TempDir(); }

Result RunAudit(int run, int subrun, const std::string& settings, const std::string& gdml = "")
{
  std::string cfg = R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} TFileService: { fileName: ")" +
                    testing::TempDir() + R"(datacheck.root" } }
)";
  if (!gdml.empty()) cfg += "services.Geometry.GDML: \"Geometry/gdml/" + gdml + "\"\n";
  cfg += R"(physics: {
  producers: { calhit: { module_type: DCHits } slicer: { module_type: DCSlices } }
  analyzers: { dc: { module_type: DataCheck SlicerModule: "slicer" CalHitModule: "calhit" RawDigitModule: "calhit"
                     RawDataLabel: "calhit" ReportDir: ")" +
         ReportDir() + "\" " + settings + R"( } }
  p: [calhit, slicer] e: [dc] trigger_paths: [p] end_paths: [e]
})";
  Result r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    art::test::TestJob job(cfg);
    for (std::size_t i = 0; i < gEvents.size(); ++i)
      job.addEvent({unsigned(run), unsigned(subrun), unsigned(i + 1)})
          .setTime(art::Timestamp(uint64_t(1388570400 + 10 * i) << 32));  // 2014-01-01 10:00:00 UTC
    job.run();
  }
  catch (const std::exception& e) {
    r.error = e.what();
  }
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

/// The value printed after `label` on its own line of the summary.
std::string Printed(const std::string& out, const std::string& label)
{
  const std::size_t at = out.find("\n" + label);
  if (at == std::string::npos) return "<missing " + label + ">";
  const std::size_t start = at + 1 + label.size();
  return out.substr(start, out.find('\n', start) - start);
}

std::vector<onyx::database::Row> StoredRows(const std::string& table, int run, int subrun, const char* det = "FarDet")
{
  onyx::database::Table t("/Commissioning/tables/" + table);
  t.SetDetector(det);
  t.SetValidityRange("run", run);
  t.SetValidityRange("subrun", subrun);
  EXPECT_TRUE(t.LoadFromDB());
  return t.fRow;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A plain event: `n` calibrated hits on channels (plane, cell) = (first + k, 7), one noise slice
// and one physics slice holding them, raw hits on board 5 of diblock 1, DCM 1 and board 9 of DCM 2.
PlannedEvent Event(int first, int n, bool withSlices = true)
{
  PlannedEvent e;
  std::vector<int> idx;
  for (int k = 0; k < n; ++k) {
    e.hits.emplace_back(first + k, 7);
    idx.push_back(k);
  }
  if (withSlices) e.slices = {{true, {}}, {false, idx}};
  e.digits = {{1, 1, 5}, {1, 2, 9}};
  return e;
}

class DataCheckTest : public testing::Test {
protected:
  void SetUp() override
  {
    unsetenv("SRT_BASE_RELEASE");
    setenv("TZ", "UTC", 1);
  }
};

TEST_F(DataCheckTest, SummaryAndRowOfOneSubrunThenARerun)
{
  gEvents = {Event(10, 3), Event(20, 2), Event(30, 0), Event(40, 4)};
  gEvents[2].digits.clear();  // no raw hits in the last two: the last non-empty event is the 2nd
  gEvents[3].digits.clear();
  gEvents[1].slices = {{true, {0, 1}}};  // only the noise slice, with hits: a noise event
  const std::string report = ReportDir() + "feb_shutoff_r13000_s1.txt";
  std::remove(report.c_str());
  const Result r = RunAudit(13000, 1, "WriteToDB: 1 Nearline: 0");
  ASSERT_EQ(r.error, "") << r.err;
  EXPECT_NE(r.out.find(" Writting subrun metrics to the database \n"), std::string::npos) << r.out;
  // The fixed part of the summary, line by line.
  const std::string fixed =
      "detector=FarDet\nrun=13000\nsubrun=1\ntriggertype=4\nnevents=4\nnemptyevents=1\nnnoiseevents=1\n"
      "nactivechannels=9\nnrawactivechannels=2\n";
  EXPECT_NE(r.out.find(fixed), std::string::npos) << r.out;
  const std::string tail =
      "software release=unknown\nGood Run Status= 0\nNumber of active DCMs= 2\n"
      "nfebfor DCM1-1=1\nnfebfor DCM1-2=1\nnfebfor DCM1-3=0\nnfebfor DCM2-1=0\nnfebfor DCM2-2=0\nnfebfor DCM2-3=0\n"
      "nfebfor DCM3-1=0\nnfebfor DCM3-2=0\nnfebfor DCM3-3=0\nnfebfor DCM4-1=0\nnfebfor DCM4-2=0\nnfebfor DCM4-3=0\n"
      "Time of First Event=           2014-01-01 10:00:00\n"
      "Time of First Non Empty Event= 2014-01-01 10:00:00\n"
      "Time of Last Non Empty Event=  2014-01-01 10:00:10\n"
      "Time of Last Event=            2014-01-01 10:00:30\n";
  EXPECT_NE(r.out.find(tail), std::string::npos) << r.out;
  EXPECT_EQ(Printed(r.out, "nslices="), "1.75");
  EXPECT_EQ(Printed(r.out, "hitsperslicenonoise="), "2.33333");

  std::vector<onyx::database::Row> rows = StoredRows("DataCheck.xml", 13000, 1);
  ASSERT_EQ(rows.size(), 1u);
  onyx::database::Row& row = rows[0];
  const std::map<std::string, std::string> printedAs = {
    {"detector", "detector="}, {"run", "run="}, {"subrun", "subrun="}, {"triggertype", "triggertype="},
    {"nevents", "nevents="}, {"nemptyevents", "nemptyevents="}, {"nnoiseevents", "nnoiseevents="},
    {"nactivechannels", "nactivechannels="}, {"nrawactivechannels", "nrawactivechannels="},
    {"softwarerelease", "software release="}, {"status", "Good Run Status= "}, {"nDCMs", "Number of active DCMs= "},
    {"DCM11", "nfebfor DCM1-1="}, {"DCM12", "nfebfor DCM1-2="}, {"DCM42", "nfebfor DCM4-2="},
    {"firsteventtime", "Time of First Event=           "}, {"lasteventtime", "Time of Last Event=            "},
    {"firstnonemptyeventtime", "Time of First Non Empty Event= "},
    {"lastnonemptyeventtime", "Time of Last Non Empty Event=  "}};
  for (const auto& [col, label] : printedAs) EXPECT_EQ(row.Col(col)->fValue, Printed(r.out, label)) << col;
  for (const char* col : {"nslices", "sliceduration", "hitsperslice", "hitsperslicenonoise", "hitsperevent",
                          "occupancympv", "occupancysigma"})
    EXPECT_NEAR(std::stod(row.Col(col)->fValue), std::stod(Printed(r.out, std::string(col) + "=")),
                1e-5 * (1 + std::abs(std::stod(row.Col(col)->fValue))))
        << col;
  const std::string firstReport = ReadFile(report);

  // The rerun finds its row, writes none and appends its report lines again.
  const Result again = RunAudit(13000, 1, "WriteToDB: 1 Nearline: 0");
  ASSERT_EQ(again.error, "") << again.err;
  EXPECT_NE(again.err.find(" Subrun metrics is already in the database \n"), std::string::npos) << again.err;
  EXPECT_EQ(StoredRows("DataCheck.xml", 13000, 1).size(), 1u);
  EXPECT_EQ(ReadFile(report), firstReport + firstReport);
}

TEST_F(DataCheckTest, TableChoiceAndNoWriting)
{
  gEvents = {Event(10, 3)};
  struct Case {
    const char* settings;
    int subrun;
    std::size_t audit, nearline;
  } cases[] = {{"WriteToDB: 1 Nearline: 1", 2, 0, 1}, {"WriteToDB: 0 Nearline: 0", 3, 0, 0}, {"WriteToDB: 0 Nearline: 1", 4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const Result r = RunAudit(13000, c.subrun, c.settings);
    ASSERT_EQ(r.error, "") << r.err;
    EXPECT_EQ(StoredRows("DataCheck.xml", 13000, c.subrun).size(), c.audit);
    EXPECT_EQ(StoredRows("NearlineTable.xml", 13000, c.subrun).size(), c.nearline);
  }
}

TEST_F(DataCheckTest, StatusOfTheRunRanges)
{
  // 40 events: 20 empty, 4 of the other 20 noise-only; every hit on its own channel, so the mean
  // hit fraction is 1/40.
  std::vector<PlannedEvent> mixed;
  for (int i = 0; i < 40; ++i) {
    if (i % 2 == 1) {
      mixed.push_back(Event(0, 0));
      continue;
    }
    PlannedEvent e = Event(i * 10, 2);
    if (i % 10 == 0) e.slices = {{true, {0, 1}}};
    mixed.push_back(e);
  }
  std::vector<PlannedEvent> allEmpty(5, Event(0, 0));
  struct Case {
    const char* what;
    int run;
    const std::vector<PlannedEvent>* events;
    const char* status;
    const char* empty;
    const char* noise;
  } cases[] = {
    {"first rules: noise 0.2 is not below 0.1", 12000, &mixed, "0", "20", "4"},
    {"second rules: noise 0.2 is below 0.25", 13000, &mixed, "1", "20", "4"},
    {"between the rule sets", 12978, &mixed, "0", "20", "4"},
    {"every event empty", 13000, &allEmpty, "0", "5", "0"},
  };
  int subrun = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gEvents = *c.events;
    const Result r = RunAudit(c.run, ++subrun, "WriteToDB: 0 Nearline: 0");
    ASSERT_EQ(r.error, "") << r.err;
    EXPECT_EQ(Printed(r.out, "Good Run Status= "), c.status);
    EXPECT_EQ(Printed(r.out, "nemptyevents="), c.empty);
    EXPECT_EQ(Printed(r.out, "nnoiseevents="), c.noise);
  }
}

TEST_F(DataCheckTest, BoardReportOverTheFilledEventBins)
{
  // Board 5 of DCM 1 has hits in the first (events 1-379) and third (760-1139) event bins only.
  for (const auto& [events, subrun, expected] :
       std::vector<std::tuple<int, int, std::string>>{
           {1000, 20, "FEB5 in dcm-2-01-01 shutoff in subrun20. This feb is is not cool\n"},
           {1200, 21,
            "FEB5 in dcm-2-01-01 shutoff in subrun21. This feb is is not cool\n"
            "FEB5 in dcm-2-01-01 came back in subrun21. This feb is is not cool\n"}}) {
    SCOPED_TRACE(events);
    gEvents.assign(std::size_t(events), Event(0, 1));
    for (auto& e : gEvents) e.digits.clear();
    gEvents[0].digits = {{1, 1, 5}};
    gEvents[799].digits = {{1, 1, 5}};
    const std::string report = ReportDir() + "feb_shutoff_r13000_s" + std::to_string(subrun) + ".txt";
    std::remove(report.c_str());
    const Result r = RunAudit(13000, subrun, "WriteToDB: 0 Nearline: 0");
    ASSERT_EQ(r.error, "") << r.err;
    EXPECT_EQ(ReadFile(report), expected);
  }
}

/// Entries of the event-by-board histograms of the last job, slot by slot.
std::vector<double> SlotEntries()
{
  std::vector<double> entries;
  std::unique_ptr<TFile> f(TFile::Open((testing::TempDir() + "datacheck.root").c_str()));
  auto* dir = f ? dynamic_cast<TDirectory*>(f->Get("dc")) : nullptr;
  if (!dir) {
    ADD_FAILURE() << "no histogram directory";
    return entries;
  }
  bool boards = false;
  for (TObject* o : *dir->GetListOfKeys()) {
    auto* key = static_cast<TKey*>(o);
    if (boards) entries.push_back(static_cast<TH1*>(key->ReadObj())->GetEntries());
    if (std::string(key->GetName()) == "fNEvents") boards = true;
  }
  return entries;
}

TEST_F(DataCheckTest, DCMSlots)
{
  // The run history gives every diblock entry twelve DCM positions: run 13000 of the far detector
  // (diblocks 1 and 3) has 24 slots, the prototype's run 13000 (diblock 1) 12. Diblock 2, DCM 1 is
  // slot 12 on the far detector and slot 3 on the prototype.
  struct Case {
    const char* gdml;
    std::size_t slots, slot;
  } cases[] = {{"", 24, 12}, {"rozi-2010.gdml", 12, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    gEvents = {Event(0, 1)};
    gEvents[0].digits = {{1, 1, 2}, {2, 1, 2}};
    const Result r = RunAudit(13000, 30, "WriteToDB: 0 Nearline: 0", c.gdml);
    ASSERT_EQ(r.error, "") << r.err;
    const std::vector<double> entries = SlotEntries();
    ASSERT_EQ(entries.size(), c.slots);
    for (std::size_t s = 0; s < entries.size(); ++s) EXPECT_EQ(entries[s], (s == 0 || s == c.slot) ? 1 : 0) << s;
  }
  // Far diblock 3, DCM 1 is slot 24: beyond the run's DCMs, the job ends naming it.
  gEvents[0].digits = {{3, 1, 2}};
  const Result beyond = RunAudit(13000, 31, "WriteToDB: 0 Nearline: 0");
  EXPECT_NE(beyond.error.find("raw hit of diblock 3, DCM 1 belongs to DCM slot 24, beyond the 24 DCMs"),
            std::string::npos)
      << beyond.error;
}

TEST_F(DataCheckTest, RefusedRowAndUnwritableReport)
{
  // The server goes away after the last event: the row fails, the report is still written (1000
  // events, board 5 of DCM 1 with hits in the first event bin only: one "shutoff" line).
  gEvents.assign(1000, Event(0, 1));
  for (auto& e : gEvents) e.digits.clear();
  gEvents[0].digits = {{1, 1, 5}};
  const std::string report = ReportDir() + "feb_shutoff_r13000_s40.txt";
  std::remove(report.c_str());
  const char* host = std::getenv("PGHOST");
  const std::string saved = host ? host : "";
  {
    Result r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} TFileService: { fileName: ")" +
                             testing::TempDir() + R"(datacheck.root" } }
physics: {
  producers: { calhit: { module_type: DCHits } slicer: { module_type: DCSlices } }
  analyzers: { dc: { module_type: DataCheck SlicerModule: "slicer" CalHitModule: "calhit" RawDigitModule: "calhit"
                     RawDataLabel: "calhit" ReportDir: ")" + ReportDir() +
                             R"(" WriteToDB: 1 Nearline: 0 } }
  p: [calhit, slicer] e: [dc] trigger_paths: [p] end_paths: [e]
})");
      for (unsigned i = 1; i <= 1000; ++i) job.addEvent({13000, 40, i});
      job.onEvent([](const art::Event& e) {
        if (e.event() == 1000) setenv("PGHOST", "/nonexistent-socket-dir", 1);
      });
      job.run();
    }
    catch (const std::exception& e) {
      r.error = e.what();
    }
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    if (host) setenv("PGHOST", saved.c_str(), 1);
    else unsetenv("PGHOST");
    EXPECT_NE(r.error.find("table /Commissioning/tables/DataCheck.xml of detector FarDet"), std::string::npos)
        << r.error;
    EXPECT_EQ(ReadFile(report), "FEB5 in dcm-2-01-01 shutoff in subrun40. This feb is is not cool\n");
  }
  // A report directory that cannot be written: a warning naming the path, the job as usual.
  {
    gEvents = {Event(10, 3), Event(20, 2)};
    Result r = RunAudit(13000, 41, "WriteToDB: 0 Nearline: 0 ReportDir: \"/nonexistent-dir/\"");
    EXPECT_EQ(r.error, "") << r.err;
    EXPECT_NE(r.err.find("/nonexistent-dir/feb_shutoff_r13000_s41.txt"), std::string::npos) << r.err;
  }
}

}  // namespace
