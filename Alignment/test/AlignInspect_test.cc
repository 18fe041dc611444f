// The alignment inspection dump on planted tracks: one-track events, the plane-extent and hit
// cuts that end an event, end points ordered top first, the block id and one file per subrun.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace {

struct PlannedTrack {
  unsigned firstPlane, planes;  // one hit per plane, alternating views
  TVector3 start, end;
};
std::vector<std::vector<PlannedTrack>> gEvents;

}  // namespace

namespace aligntest {

/// The hits of the planned tracks, one per plane in alternating views, track after track.
class PlantHits : public art::EDProducer {
public:
  explicit PlantHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& e) override
  {
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const PlannedTrack& t : gEvents.at(e.event() - 1))
      for (unsigned p = t.firstPlane; p < t.firstPlane + t.planes; ++p) {
        rb::CellHit h;
        h.SetPlane(p);
        h.SetCell(10);
        h.SetView(p % 2 ? geo::kX : geo::kY);
        h.SetTNS(100.f + p, true);
        hits->push_back(h);
      }
    e.put(std::move(hits));
  }
};

/// The planned tracks over those hits, from start to end.
class PlantTracks : public art::EDProducer {
public:
  explicit PlantTracks(const fhicl::ParameterSet&) { produces<std::vector<rb::Track>>(); }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    std::size_t next = 0;
    for (const PlannedTrack& t : gEvents.at(e.event() - 1)) {
      art::PtrVector<rb::CellHit> cells;
      for (unsigned k = 0; k < t.planes; ++k) cells.push_back(art::Ptr<rb::CellHit>(hits, next++));
      tracks->emplace_back(cells, t.start, (t.end - t.start).Unit());
      tracks->back().AppendTrajectoryPoint(t.end);
    }
    e.put(std::move(tracks));
  }
};

}  // namespace aligntest

DEFINE_ART_MODULE(aligntest::PlantHits)
DEFINE_ART_MODULE(aligntest::PlantTracks)

namespace {

namespace fs = std::filesystem;

/// Runs the planned events (run, subrun) in a fresh working directory; the inspection files' text.
std::map<std::string, std::string> RunInspect(const std::vector<std::pair<unsigned, unsigned>>& ids,
                                              const std::vector<std::vector<PlannedTrack>>& events)
{
  const fs::path dir = fs::path(testing::TempDir()) / ("aligninspect_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct InDir {  // the module writes under the working directory
    fs::path old = fs::current_path();
    explicit InDir(const fs::path& d) { fs::current_path(d); }
    ~InDir() { fs::current_path(old); }
  };
  {
    InDir here(dir);
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny CMap: {} }
physics: { producers: { calhit: { module_type: PlantHits } trk: { module_type: PlantTracks } } p: [calhit, trk]
           analyzers: { ai: { module_type: AlignInspect CellHitsListLabel: "calhit" TrackLabel: "trk"
                              MuonNhit: 8 MuonNhitX: 4 MuonNhitY: 4 DetEdgeBuffer: 10 } } e: [ai] })");
    gEvents = events;
    for (unsigned n = 0; n < ids.size(); ++n) job.addEvent({ids[n].first, ids[n].second, n + 1});
    job.run();
  }
  std::map<std::string, std::string> files;
  if (fs::exists(dir / "alignment/mc/inspect"))
    for (const auto& f : fs::directory_iterator(dir / "alignment/mc/inspect")) {
      std::ifstream in(f.path());
      std::stringstream s;
      s << in.rdbuf();
      files[f.path().filename().string()] = s.str();
    }
  fs::remove_all(dir);
  return files;
}

const PlannedTrack kGood{40, 8, {10, -50, 300}, {20, 60, 350}};  // ends above its start
const PlannedTrack kShort{40, 7, {0, 0, 300}, {0, 10, 340}};

TEST(AlignInspect, WrittenTracksAndTheCutsThatEndAnEvent)
{
  const auto files = RunInspect({{1, 12}, {1, 12}, {1, 12}, {2, 12}, {2, 13}},
                                {{kGood},                   // one track: nothing
                                 {kShort, kGood},           // the first track is too short: nothing
                                 {kGood, kGood},            // both written
                                 {kGood, kShort, kGood},    // the first only
                                 {kGood, kGood}});
  ASSERT_EQ(files.size(), 2u);
  // Subrun 12 of runs 1 and 2 share a file; the upper end point comes first; block = plane / 32.
  EXPECT_EQ(files.at("blkshift10_12.txt"),
            "12 3 0 1 20 60 350 10 -50 300 140 147\n"
            "12 3 1 1 20 60 350 10 -50 300 140 147\n"
            "12 4 0 1 20 60 350 10 -50 300 140 147\n");
  EXPECT_EQ(files.at("blkshift10_13.txt").size(), 2 * std::string("13 5 0 1 20 60 350 10 -50 300 140 147\n").size());
}

TEST(AlignInspect, HitCountsAtTheirMinimumPass)
{
  // 8 hits, 4 per view: every minimum met exactly; 7 planes over 8 hits would fail the extent.
  EXPECT_EQ(RunInspect({{1, 1}}, {{kGood, kGood}}).size(), 1u);
}

}  // namespace
