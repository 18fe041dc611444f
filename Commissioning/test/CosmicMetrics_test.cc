// The cosmic-rate metrics on planted triggers and tracks over the prototype's geometry: the track
// selection (entering band, hit counts, length cut, time window), the printed rate, the trigger type
// kept over an empty trigger collection, the stopping conditions, and the row in the test
// conditions server (written once, the release text, an unreachable server).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OnyxDatabase/Table.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TFile.h"
#include "TH1D.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace {

// One planned track becomes nx + ny hits and one track object. PlantHits and PlantTracks both walk
// these plans in the same order, x hits before y hits, so the counts here also fix which hits
// belong to which track.
struct PlannedTrack {
  TVector3 start, end;
  unsigned nx, ny;  // hits per view
  float tns;        // time of every hit
};
struct PlannedEvent {
  std::vector<PlannedTrack> tracks;
  int triggerType;  // -1: an empty trigger collection
};
// Shared by RunMetrics, which fills it before the job runs, and the three producers, which look up
// their event as event number minus 1. Events must therefore be numbered 1, 2, 3 and so on; a
// number outside the plan makes at() throw.
std::vector<PlannedEvent> gEvents;

}  // namespace

namespace cosmictest {

// For a negative type the product is still put into the event, but as an empty vector. The
// analyzer then meets a collection without a trigger, not a missing product.
class PlantTrigger : public art::EDProducer {
public:
  explicit PlantTrigger(const fhicl::ParameterSet&) { produces<std::vector<rawdata::RawTrigger>>(); }
  void produce(art::Event& e) override
  {
    auto v = std::make_unique<std::vector<rawdata::RawTrigger>>();
    const int type = gEvents.at(e.event() - 1).triggerType;
    if (type >= 0) {
      v->emplace_back();
      v->back().fTriggerMask_TriggerType = uint8_t(type);
    }
    e.put(std::move(v));
  }
};

// Writes the hits of an event's tracks into one flat collection, track after track. PlantTracks
// finds them again by position alone, so a change of order here must be made there too.
class PlantHits : public art::EDProducer {
public:
  explicit PlantHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& e) override
  {
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const PlannedTrack& t : gEvents.at(e.event() - 1).tracks)
      for (unsigned k = 0; k < t.nx + t.ny; ++k) {
        rb::CellHit h;
        // The x hits take odd planes and the y hits even ones. With nx = 3 and ny = 2, k = 0, 1, 2
        // gives planes 1, 3, 5 and k = 3, 4 gives planes 0, 2.
        h.SetPlane(k < t.nx ? 2 * k + 1 : 2 * (k - t.nx));
        h.SetCell(5);
        h.SetView(k < t.nx ? geo::kX : geo::kY);
        h.SetTNS(t.tns, true);
        hits->push_back(h);
      }
    e.put(std::move(hits));
  }
};

class PlantTracks : public art::EDProducer {
public:
  explicit PlantTracks(const fhicl::ParameterSet&) { produces<std::vector<rb::Track>>(); }
  void produce(art::Event& e) override
  {
    // The label is that of the PlantHits instance in the job's configuration, which has to come
    // before this producer in the path: getValidHandle throws when the product is absent.
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    // Declared outside the track loop so that it runs on from track to track: with two tracks of 5
    // hits, the first takes hits 0 to 4 and the second 5 to 9.
    std::size_t next = 0;
    for (const PlannedTrack& t : gEvents.at(e.event() - 1).tracks) {
      art::PtrVector<rb::CellHit> cells;
      for (unsigned k = 0; k < t.nx + t.ny; ++k) cells.push_back(art::Ptr<rb::CellHit>(hits, next++));
      // The constructor gets the start point and a unit direction, so the end point has to be
      // appended as a second trajectory point to give the track its planned length. Start and end
      // must differ for the direction to be defined.
      tracks->emplace_back(cells, t.start, (t.end - t.start).Unit());
      tracks->back().AppendTrajectoryPoint(t.end);
    }
    e.put(std::move(tracks));
  }
};

}  // namespace cosmictest

DEFINE_ART_MODULE(cosmictest::PlantTrigger)
DEFINE_ART_MODULE(cosmictest::PlantHits)
DEFINE_ART_MODULE(cosmictest::PlantTracks)

namespace {

struct Result {
  std::string out, err;
  // A value of -1 means that the histogram was not found in the output file, which keeps it apart
  // from a histogram with 0 entries.
  double cosEntries = -1, lengthEntries = -1, tnsXEntries = -1, rateMean = -1;
};

/// Runs the planned events (run 1000001, subrun from `subruns`, default 1) with the given extra
/// module settings; the job's exceptions propagate.
Result RunMetrics(const std::vector<PlannedEvent>& events, const std::string& settings,
                  const std::vector<unsigned>& subruns = {}, const std::string& extra = "")
{
  const std::string path = testing::TempDir() + "cosmicmetrics.root";
  // Every run uses the same file name, so the old file is removed first; otherwise a job that
  // wrote nothing could be judged by the histograms of an earlier one.
  std::remove(path.c_str());
  Result r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    // The case's settings follow the defaults inside the analyzer's table, and in FHiCL the later
    // definition of a key wins, so "MinTDC: 0" replaces the 1000 above it. The extra text goes
    // after the physics block, at the top level.
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd TFileService: { fileName: ")" + path + R"(" } }
services.Geometry.GDML: "Geometry/gdml/rozi-2010.gdml"
physics: { producers: { daq: { module_type: PlantTrigger } calhit: { module_type: PlantHits }
                        trk: { module_type: PlantTracks } } p: [daq, calhit, trk]
           analyzers: { cm: { module_type: CosmicMetrics RawDataLabel: "daq" CellHitsListLabel: "calhit"
                              TrackLabel: "trk" TrkLengthCut: 50 MinTDC: 1000 MaxTDC: 11000
                              MuonNhit: 4 MuonNhitX: 2 MuonNhitY: 2 DetEdgeBuffer: 10 WriteToDB: 0 )" +
                           settings + R"( } } e: [cm] }
)" + extra);
    gEvents = events;
    // Events beyond the end of the subrun list get subrun 1. The event number is n + 1, as the
    // producers' lookup expects.
    for (unsigned n = 0; n < events.size(); ++n)
      job.addEvent({1000001, n < subruns.size() ? subruns[n] : 1u, n + 1});
    job.run();
  } catch (...) {
    // GoogleTest allows one capture of each stream at a time, so both must be ended before the
    // exception leaves; otherwise the next RunMetrics call could not start its own.
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    throw;
  }
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  // The job object was destroyed at the end of the try block, so the file is opened here after the
  // job is gone.
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  // Histograms are looked up in the directory named after the analyzer's label, cm. A missing
  // file, name or other histogram type gives a null pointer, and the field keeps its -1.
  auto get = [&](const char* name) { return f ? dynamic_cast<TH1D*>(f->Get((std::string("cm/") + name).c_str())) : nullptr; };
  if (auto* h = get("coscosmic")) r.cosEntries = h->GetEntries();
  if (auto* h = get("trackLength")) r.lengthEntries = h->GetEntries();
  if (auto* h = get("HitTNSX")) r.tnsXEntries = h->GetEntries();
  if (auto* h = get("cosmicrate")) r.rateMean = h->GetMean();
  return r;
}

// Returns the selected-track count as text. The summary uses "There are: " for the event count
// first, so the search starts behind the event line; the 11 skipped characters are the length of
// that phrase. Without a match the result is "?", which equals no expected count.
std::string Selected(const Result& r)
{
  const auto at = r.out.find("There are: ", r.out.find(" events in this job."));
  return at == std::string::npos ? "?" : r.out.substr(at + 11, r.out.find(' ', at + 11) - at - 11);
}

// Upper end above the top face, lower end 100 cm further along z.
const TVector3 kTop{0, 400, 200}, kBelow{0, 0, 300};
const TVector3 kInside{0, -50, 400}, kInsideLow{0, -150, 500};  // no face within 10 cm

TEST(CosmicMetrics, TrackSelection)
{
  struct Case {
    const char* what;
    PlannedTrack track;
    bool selected;
    double cosFills;
  };
  // The last column shows how far a track gets: tracks failing the face or hit-count cuts do not
  // reach the cosine histogram, while those failing on time have already filled it. In "too few x
  // hits", 1 + 3 hits meet the total of 4, so the x minimum of 2 alone rejects the track.
  const std::vector<Case> cases = {
    {"entering, in time", {kTop, kBelow, 2, 2, 5000}, true, 1},
    {"entering from its lower end point (ends swapped)", {kBelow, kTop, 2, 2, 5000}, true, 1},
    {"not near a face", {kInside, kInsideLow, 2, 2, 5000}, false, 0},
    {"too few hits", {kTop, kBelow, 2, 1, 5000}, false, 0},
    {"too few x hits", {kTop, kBelow, 1, 3, 5000}, false, 0},
    {"window bounds included", {kTop, kBelow, 2, 2, 1000}, true, 1},
    {"window upper bound", {kTop, kBelow, 2, 2, 11000}, true, 1},
    {"after the window", {kTop, kBelow, 2, 2, 11001}, false, 1},
    // Not longer than the length cut in z: both means stay 0, outside [1000, 11000].
    {"short in z", {kTop, TVector3(0, 0, 250), 2, 2, 5000}, false, 1},
  };
  for (const Case& c : cases) {
    const Result r = RunMetrics({{{c.track}, 7}}, "");
    EXPECT_EQ(Selected(r), c.selected ? "1" : "0") << c.what << "\n" << r.out;
    EXPECT_EQ(r.cosEntries, c.cosFills) << c.what;
  }
  // A short track with 0 inside the window is selected on its zero means.
  const Result r = RunMetrics({{{{kTop, TVector3(0, 0, 250), 2, 2, 5000}}, 7}}, "MinTDC: 0");
  EXPECT_EQ(Selected(r), "1") << r.out;
  // The track is counted as selected, yet the length and x-time histograms stay empty, because
  // they are filled for tracks that pass the length cut in z.
  EXPECT_EQ(r.lengthEntries, 0);
  EXPECT_EQ(r.tnsXEntries, 0);
}

TEST(CosmicMetrics, RateOverAllEventsOfTheJob)
{
  const PlannedTrack good{kTop, kBelow, 3, 2, 5000};
  // Three events, one without tracks (it counts in the live time), five selected tracks.
  const Result r = RunMetrics({{{good, good}, 7}, {{}, 7}, {{good, good, good}, 7}}, "MaxTDC: 501000", {1, 2, 2});
  EXPECT_EQ(Selected(r), "5");
  // Each event adds the width of the time window in seconds: 3 x 500000 ns = 0.0015 s, so 5 tracks
  // give about 3333.33 Hz. The events span subruns 1 and 2, so totals restarted at a subrun change
  // would fail here.
  const double live = 3 * (501000.0 - 1000.0) * 1e-9;
  std::ostringstream rate, livetime;
  rate << "The cosmic rate is therefore " << float(5 / live) << " Hz \n";
  livetime << "The livetime is " << float(live) << "!\n";
  EXPECT_NE(r.out.find(rate.str()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(livetime.str()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("There are: 3 events in this job.\n"), std::string::npos) << r.out;
  // The length is expected cut to a whole number: sqrt(100^2 + 400^2) = 412.3 gives 412.
  EXPECT_NE(r.out.find("tracklengthmean=" + std::to_string(int(std::sqrt(100.0 * 100 + 400.0 * 400)))),
            std::string::npos) << r.out;
  EXPECT_FLOAT_EQ(r.rateMean, float(5 / live));
  EXPECT_NE(r.err.find("There are 0 Tracks in this event, skip"), std::string::npos) << r.err;
}

TEST(CosmicMetrics, NoEventsGivesNaNAndNoRow)
{
  // With no planned events the job gets an explicit empty source. Writing is switched on, so the
  // missing row is due to the missing events and not to the setting.
  const Result r = RunMetrics({}, "WriteToDB: 1", {}, "source: { module_type: EmptyEvent maxEvents: 0 }");
  EXPECT_NE(r.out.find("There are: 0 events in this job."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nan Hz \n"), std::string::npos) << r.out;  // 0 / 0 (printed "nan" or "-nan")
  EXPECT_NE(r.out.find("no row written"), std::string::npos) << r.out;
}

TEST(CosmicMetrics, StoppingConditions)
{
  // A track without x hits meets MuonNhitX 0: the condition is quoted, nothing aborts.
  try {
    // The 4 y hits satisfy both the total and the y minimum, so with an x minimum of 0 the track
    // passes the hit cuts and reaches the quoted condition.
    RunMetrics({{{{kTop, kBelow, 0, 4, 5000}}, 7}}, "MuonNhitX: 0");
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("(track->NXCell() > 0) && (track->NYCell() > 0)"), std::string::npos)
      << e.what();
  }
  // A missing required key is named.
  try {
    // Built without RunMetrics, whose defaults would supply the missing key. Construction and run
    // both sit in the try block, so the exception may come from either.
    art::test::TestJob job(R"(process_name: T
physics: { analyzers: { cm: { module_type: CosmicMetrics RawDataLabel: "daq" } } e: [cm] })");
    job.run();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("CellHitsListLabel"), std::string::npos) << e.what();
  }
}

/// The stored rows of run 1000001 in ROZI's table.
std::vector<onyx::database::Row> StoredRows()
{
  onyx::database::Table t("Commissioning/tables/CosmicMetrics.xml");
  t.SetDetector("ROZI");
  // The range names the run and no subrun, so rows of every subrun and release of the run are
  // counted. The row counts below hold if the server has no rows of this run beforehand.
  t.SetValidityRange("run", 1000001);
  // An ASSERT would not compile here, since it returns without a value and this function returns
  // rows.
  EXPECT_TRUE(t.LoadFromDB());
  return t.fRow;
}

std::string Cell(onyx::database::Row& row, const char* col) { return row.Col(col)->fValue; }

TEST(CosmicMetrics, RowWrittenOnceToTheConditionsServer)
{
  const PlannedTrack good{kTop, kBelow, 3, 2, 5000};
  unsetenv("SRT_BASE_RELEASE");
  // The second event's empty trigger collection keeps the first event's type.
  const std::vector<PlannedEvent> events = {{{good}, 3}, {{good, good}, -1}};
  // The job spans subruns 4 and 5 but yields a single row, stored under the first event's subrun 4
  // with the totals of both events.
  const Result first = RunMetrics(events, "WriteToDB: 1", {4, 5});
  EXPECT_NE(first.out.find(" Writting subrun metrics to the database \n"), std::string::npos) << first.out;
  EXPECT_NE(first.err.find("has no raw trigger"), std::string::npos) << first.err;
  const Result second = RunMetrics(events, "WriteToDB: 1", {4, 5});
  EXPECT_NE(second.err.find(" Subrun metrics are already in the database \n"), std::string::npos) << second.err;

  std::vector<onyx::database::Row> rows = StoredRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Cell(rows[0], "detector"), "ROZI");
  EXPECT_EQ(Cell(rows[0], "subrun"), "4");
  EXPECT_EQ(Cell(rows[0], "triggertype"), "3");
  EXPECT_EQ(Cell(rows[0], "nevents"), "2");
  EXPECT_EQ(Cell(rows[0], "ntracks"), "3");
  EXPECT_EQ(Cell(rows[0], "softwarerelease"), "unknown");
  // Three tracks over two windows of 10000 ns: 3 / 0.00002 s = 150000 Hz.
  EXPECT_FLOAT_EQ(std::stof(Cell(rows[0], "cosmicrate")), float(3 / (2 * 10000e-9)));

  // A named release is another row.
  setenv("SRT_BASE_RELEASE", "S26-12-27", 1);
  RunMetrics(events, "WriteToDB: 1", {4, 5});
  unsetenv("SRT_BASE_RELEASE");
  EXPECT_EQ(StoredRows().size(), 2u);
}

TEST(CosmicMetrics, UnreachableServerEndsTheJobNamingTheTable)
{
  const char* host = std::getenv("PGHOST");
  // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
  // the pointer serves as a flag telling a variable that was set from one that was not.
  const std::string saved = host ? host : "";
  setenv("PGHOST", "/nonexistent-socket-dir", 1);
  try {
    RunMetrics({{{{kTop, kBelow, 3, 2, 5000}}, 7}}, "WriteToDB: 1", {9});
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("table \"cosmicmetrics\""), std::string::npos) << e.what();
  }
  // Placed after the catch so that it runs whether or not the job threw; later tests in this
  // process need the real server again.
  if (host) setenv("PGHOST", saved.c_str(), 1);
  else unsetenv("PGHOST");
}

}  // namespace
