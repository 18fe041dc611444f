// The path-length hit selection on hand-made straight tracks of the tiny far detector: the
// track cuts at their edges, the path cut, the products of an event without tracks, recorded
// data (no truth), the slice requirement and the association ranges.
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalibrationDataProducts/Products.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace pchtest {

// The hand-made events: per entry of "Tracks" one straight line from Start along Dir (stored as
// given), one hit per plane from FirstPlane to LastPlane in the cell the line crosses at the
// plane's centre, the two neighbours too in plane NeighbourPlane, the X-view hits cut to KeepX
// (when >= 0); "Slices" slices hold the hits plus "ExtraSliceHits" of each view outside the track.
struct HitSpec {
  // A hit with onTrack false goes into the slice but not into the track, which lowers the track's
  // completeness without changing its geometry.
  unsigned plane, cell;
  bool onTrack;
};

// CaseHits and CaseMaker both call this with the same configuration and must get the same list in
// the same order, because CaseMaker finds its hits in the calhit product by position alone. Any
// change here has to stay deterministic.
std::vector<std::vector<HitSpec>> Layout(const geo::GeometryBase& geom, const std::vector<fhicl::ParameterSet>& tracks)
{
  std::vector<std::vector<HitSpec>> out;
  for (const fhicl::ParameterSet& t : tracks) {
    const auto s = t.get<std::vector<double>>("Start"), d = t.get<std::vector<double>>("Dir");
    const TVector3 start(s[0], s[1], s[2]), dirGiven(d[0], d[1], d[2]);
    // A zero or non-finite Dir cannot be normalised, so the hits are laid along z instead. That
    // keeps the division by dir.Z() below finite while the track itself still stores the bad
    // direction. A usable Dir needs a z component other than zero.
    const TVector3 dir = dirGiven.Mag() > 0 && std::isfinite(dirGiven.Mag()) ? dirGiven.Unit() : TVector3(0, 0, 1);
    const int first = t.get<int>("FirstPlane"), last = t.get<int>("LastPlane");
    const int neighbours = t.get<int>("NeighbourPlane", -1), keepX = t.get<int>("KeepX", -1);
    std::vector<HitSpec> hits;
    int nx = 0;
    for (int p = first; p <= last; ++p) {
      const geo::PlaneGeo& plane = *geom.Plane(unsigned(p));
      double c0[3];
      plane.Cell(0)->GetCenter(c0);
      // Moves along the unit vector until z reaches the plane's centre. For kDir, whose z
      // component is about 0.928, a plane 92.8 cm beyond Start in z is reached after about 100 cm
      // of path.
      const TVector3 at = start + dir * ((c0[2] - start.Z()) / dir.Z());
      const double u = plane.View() == geo::kX ? at.X() : at.Y();
      unsigned best = 0;
      double bestD = 1e30;
      for (unsigned c = 0; c < plane.Ncells(); ++c) {
        double xyz[3];
        plane.Cell(int(c))->GetCenter(xyz);
        const double dist = std::fabs((plane.View() == geo::kX ? xyz[0] : xyz[1]) - u);
        // The nearest centre wins and a tie keeps the lower cell number. A line passing outside
        // the detector therefore still gets a hit, in the edge cell, which the test at y 300
        // relies on.
        if (dist < bestD) bestD = dist, best = c;
      }
      // Skips the whole plane, neighbours included, once KeepX X-view planes have been used. The
      // count is of planes, not hits, so the two neighbour hits do not use it up.
      if (plane.View() == geo::kX && keepX >= 0 && nx >= keepX) continue;
      if (plane.View() == geo::kX) ++nx;
      hits.push_back({unsigned(p), best, true});
      if (p == neighbours) {
        // The crossed cell must not be at the edge of the plane: best is unsigned, so best - 1
        // would wrap at cell 0.
        hits.push_back({unsigned(p), best - 1, true});
        hits.push_back({unsigned(p), best + 1, true});
      }
    }
    // Counts down from cell 60 in planes 0 and 1, so ExtraSliceHits 5 adds cells 60 to 56 in both
    // planes, ten hits in all. The lines used must stay away from these cells, or a hit would
    // appear twice.
    const int extra = t.get<int>("ExtraSliceHits", 0);
    for (int k = 0; k < extra; ++k)
      for (unsigned p : {0u, 1u}) hits.push_back({p, unsigned(60 - k), false});
    out.push_back(hits);
  }
  return out;
}

// Puts the hits of every track, track by track, under "calhit".
class CaseHits : public art::EDProducer {
public:
  explicit CaseHits(const fhicl::ParameterSet& p) : fTracks(p.get<std::vector<fhicl::ParameterSet>>("Tracks"))
  {
    produces<std::vector<rb::CellHit>>();
  }
  void produce(art::Event& evt) override
  {
    const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const auto& list : Layout(geom, fTracks))
      for (const HitSpec& h : list) {
        rb::CellHit c;
        c.SetPlane(static_cast<unsigned short>(h.plane));
        c.SetCell(static_cast<unsigned short>(h.cell));
        c.SetView(geom.Plane(h.plane)->View());
        c.SetPE(60);
        // The time encodes the plane number, so a test can check that a record carries the time of
        // a hit in its own plane: plane 7 gives 507.
        c.SetTNS(float(500 + h.plane), true);
        hits->push_back(c);
      }
    evt.put(std::move(hits));
  }

private:
  std::vector<fhicl::ParameterSet> fTracks;
};

// A track whose stored direction is set as given, not made a unit vector (as one read from a
// file written elsewhere may be).
struct RawDirTrack : rb::Track {
  using rb::Track::Track;
  // Overwrites the direction after construction, so whatever the constructor does with its
  // argument cannot hide a bad value from the module under test.
  void ForceDir(const TVector3& d) { fDir = d; }
};

// Puts the slices under "slicer" and the tracks with their slice associations.
class CaseMaker : public art::EDProducer {
public:
  explicit CaseMaker(const fhicl::ParameterSet& p) : fTracks(p.get<std::vector<fhicl::ParameterSet>>("Tracks"))
  {
    // The instance name has to be the same here, in PtrToNew and in the put, or the associations
    // would point to a product that does not exist.
    produces<std::vector<rb::Cluster>>("slices");
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
    const auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    const auto layout = Layout(geom, fTracks);
    // Runs on across all tracks and is not reset, matching CaseHits, which writes the tracks' hits
    // one after another into a single collection.
    std::size_t next = 0;
    for (std::size_t t = 0; t < layout.size(); ++t) {
      art::PtrVector<rb::CellHit> trackHits, sliceHits;
      for (const HitSpec& h : layout[t]) {
        const art::Ptr<rb::CellHit> ptr(hitHandle, next++);
        if (h.onTrack) trackHits.push_back(ptr);
        sliceHits.push_back(ptr);
      }
      const auto s = fTracks[t].get<std::vector<double>>("Start"), d = fTracks[t].get<std::vector<double>>("Dir");
      const TVector3 start(s[0], s[1], s[2]), dirGiven(d[0], d[1], d[2]);
      const TVector3 dir = dirGiven.Mag() > 0 && std::isfinite(dirGiven.Mag()) ? dirGiven.Unit() : TVector3(0, 0, 1);
      RawDirTrack track(trackHits, start, dir);
      const double nan = std::numeric_limits<double>::quiet_NaN();
      // The direction is stored exactly as configured, without a second normalisation, so the edge
      // test on |dz| can compare to the last bit. NaNDir spoils only y, leaving z finite and large
      // enough for the |dz| cut.
      track.ForceDir(fTracks[t].get<bool>("NaNDir", false) ? TVector3(dir.X(), nan, dir.Z()) : dirGiven);
      track.AppendTrajectoryPoint(start + dir * 200);
      tracks->push_back(track);
      // Slices 0 leaves the track without an association and Slices 2 gives it two; both break the
      // one-slice requirement and are used by the failure test.
      const int nSlices = fTracks[t].get<int>("Slices", 1);
      for (int k = 0; k < nSlices; ++k) {
        slices->push_back(rb::Cluster(sliceHits));
        // Made while this track and this slice are the last elements of their collections. The
        // slice's index is size() - 1 after the push, so the order of push and association
        // matters.
        util::CreateAssn(*this, evt, *tracks,
                         util::detail::PtrToNew<rb::Cluster>(*this, evt, slices->size() - 1, "slices"), *assns);
      }
    }
    evt.put(std::move(slices), "slices");
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

private:
  std::vector<fhicl::ParameterSet> fTracks;
};

}  // namespace pchtest

DEFINE_ART_MODULE(pchtest::CaseHits)
DEFINE_ART_MODULE(pchtest::CaseMaker)

namespace {

// The order is relied on by index: 0 to 2 are summed as the selected records, 3 holds the
// candidates without pulse height and 4 the deposit records that need truth. The names must match
// those configured in Job.
const char* kInstances[5] = {"XY", "Z", "Avg", "XYThresh", "XYFLS"};

// Seventeen significant digits bring a double back unchanged from text. With fewer, a cut moved by
// one nextafter step would read back as the same number and the edge cases would test nothing.
std::string Num(double v)
{
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The same track text goes to both producers, which keeps their layouts equal. An empty string
// gives an event without tracks. calhit has to run before cosmictrack, which reads its hits, and
// pchits comes last.
std::string Job(const std::string& tracks, const std::string& cuts = "")
{
  // The extra cuts follow the defaults in the same table, and in FHiCL the later value of a key
  // replaces the earlier one, so "ExtentPlanesCut: 10" overrides the 5.
  return R"(
#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny BackTracker: {} }
physics: {
  producers: {
    calhit: { module_type: CaseHits Tracks: [ )" + tracks + R"( ] }
    cosmictrack: { module_type: CaseMaker Tracks: [ )" + tracks + R"( ] }
    pchits: { module_type: PCHitsList CosmicLabel: "cosmictrack" QualXYName: "XY" QualZName: "Z" QualAvgName: "Avg"
              QualXYThreshName: "XYThresh" QualXYFLSName: "XYFLS"
              PathCut: 100 ExtentPlanesCut: 5 DirZCut: 0.3 CompletenessCut: 0.5 )" +
         cuts + R"( }
  }
  p: [calhit, cosmictrack, pchits]
  trigger_paths: [p]
}
)";
}

// Records per instance of the one event the job runs, with the association checks.
struct Seen {
  std::size_t n[5] = {0, 0, 0, 0, 0};
  std::vector<caldp::PCHit> records[5];
};

// Exceptions from the job pass through to the caller, which the failure test depends on. A failed
// ASSERT inside the callback leaves only the callback, so the instances not yet reached keep a
// count of zero.
Seen RunJob(const std::string& config)
{
  art::test::TestJob job(config);
  job.addEvent({1, 1, 1});
  Seen seen;
  job.onEvent([&](const art::Event& evt) {
    const auto tracks = evt.getValidHandle<std::vector<rb::Track>>("cosmictrack");
    for (int k = 0; k < 5; ++k) {
      // getValidHandle throws when the product is absent, so all five instances must be put even
      // for an event without tracks.
      const auto recs = evt.getValidHandle<std::vector<caldp::PCHit>>(art::InputTag("pchits", kInstances[k]));
      seen.n[k] = recs->size();
      seen.records[k] = *recs;
      const art::FindManyP<rb::Track> toTrack(recs, evt, art::InputTag("pchits", kInstances[k]));
      for (std::size_t i = 0; i < recs->size(); ++i) ASSERT_EQ(toTrack.at(i).size(), 1u) << kInstances[k] << " " << i;
      const art::FindManyP<caldp::PCHit> toRecs(tracks, evt, art::InputTag("pchits", kInstances[k]));
      // Walks the tracks in order and expects the record keys to continue without a gap: if track
      // 0 has records 0 to 2, track 1 must start at 3. The final comparison with the size shows
      // that no record is left without a track.
      std::size_t next = 0;
      for (std::size_t t = 0; t < tracks->size(); ++t)
        for (const auto& r : toRecs.at(t)) {
          ASSERT_EQ(r.key(), next++) << "records of a track form its range";
          ASSERT_EQ(toTrack.at(r.key())[0].key(), t);
        }
      ASSERT_EQ(next, recs->size());
    }
  });
  job.run();
  return seen;
}

// Plane 4 gets the neighbour hits by default, so a track that covers it has three adjacent hits in
// one plane, the case that yields an XY record.
std::string Track(const std::string& dir, int first, int last, const std::string& extra = "")
{
  return "{ Start: [-20, -30, -10] Dir: " + dir + " FirstPlane: " + std::to_string(first) +
         " LastPlane: " + std::to_string(last) + " NeighbourPlane: 4 " + extra + " }";
}

// A unit direction as a FHiCL sequence.
std::string UnitDir(double x, double y, double z)
{
  const TVector3 u = TVector3(x, y, z).Unit();
  return "[" + Num(u.X()) + ", " + Num(u.Y()) + ", " + Num(u.Z()) + "]";
}

const std::string kDir = UnitDir(0.2, 0.3, 0.9);

TEST(PCHitsList, TrackCutsAtTheirEdges)
{
  // Built from the same numbers as kDir, so it equals the z component the track stores and can
  // serve as the exact edge of the cut.
  const double dz = TVector3(0.2, 0.3, 0.9).Unit().Z();
  struct Case {
    const char* what;
    std::string tracks, cuts;
    // Whether XY, Z and Avg together should hold at least one record. Together the cases fix the
    // comparisons: ten planes fail a cut of 10 and pass 9, while |dz| and completeness pass when
    // equal. With 5 extra hits the view without neighbours has 5 of 10, just enough; with 6 it has
    // 5 of 11, about 0.45, although both views together would still give 12 of 24.
    bool records;
  } cases[] = {
    {"a good track", Track(kDir, 0, 9), "", true},
    {"one X-view hit", Track(kDir, 0, 9, "KeepX: 1"), "", false},
    {"zero direction", Track("[0, 0, 0]", 0, 9), "", false},
    {"a direction component NaN", Track(kDir, 0, 9, "NaNDir: true"), "", false},
    {"extent equal to the cut", Track(kDir, 0, 9), "ExtentPlanesCut: 10", false},
    {"extent one above the cut", Track(kDir, 0, 9), "ExtentPlanesCut: 9", true},
    {"|dz| equal to the cut", Track(kDir, 0, 9), "DirZCut: " + Num(dz), true},
    {"|dz| below the cut", Track(kDir, 0, 9), "DirZCut: " + Num(std::nextafter(dz, 1.0)), false},
    {"completeness exactly the cut", Track(kDir, 0, 9, "ExtraSliceHits: 5"), "CompletenessCut: " + Num(5.0 / 10), true},
    {"completeness below the cut", Track(kDir, 0, 9, "ExtraSliceHits: 6"), "CompletenessCut: 0.5", false},
  };
  for (const Case& c : cases) {
    const Seen s = RunJob(Job(c.tracks, c.cuts));
    const std::size_t total = s.n[0] + s.n[1] + s.n[2];
    EXPECT_EQ(total > 0, c.records) << c.what << ": " << total;
    EXPECT_EQ(s.n[4], 0u) << c.what << ": no truth, no deposit records";
  }
}

TEST(PCHitsList, EventWithoutTracksAndRecordContents)
{
  const Seen none = RunJob(Job(""));
  for (int k = 0; k < 5; ++k) EXPECT_EQ(none.n[k], 0u);

  // Two tracks: the ranges of the second start where the first's end.
  const Seen s = RunJob(Job(Track(kDir, 0, 9) + ", " + Track(UnitDir(-0.1, 0.2, 0.95), 2, 12)));
  ASSERT_GT(s.n[0], 0u) << "the neighbour plane gives an XY record";
  // Only the three selected instances are checked here. Diblock and DCM count from 1, APD and
  // pixel from 0.
  for (int k = 0; k < 3; ++k)
    for (const caldp::PCHit& r : s.records[k]) {
      EXPECT_NE(r.View(), geo::kXorY);
      EXPECT_GE(r.Diblock(), 1);
      EXPECT_GE(r.DCM(), 1);
      EXPECT_GE(r.APD(), 0);
      EXPECT_GE(r.Pixel(), 0);
      EXPECT_EQ(r.TrueMeV(), 0.f) << "recorded data: no truth";
      EXPECT_EQ(r.TruePE(), 0.f);
      EXPECT_LE(r.Path(), 100.f);
      EXPECT_GT(r.FlightLen(), 0.f);
      EXPECT_EQ(r.TNS(), float(500 + r.Plane()));
      // A readout distance of -1 marks a position for which none could be found; other negative
      // values are errors.
      EXPECT_TRUE(r.ReadDist() >= 0 || r.ReadDist() == -1.f);
    }
  for (const caldp::PCHit& r : s.records[3]) EXPECT_EQ(r.PE(), 0.f) << "candidates have no pulse height";
}

TEST(PCHitsList, PositionOutsideTheDetectorHasNoReadoutDistance)
{
  // The line runs above the detector (y 300 cm): the X-view cells' crossing points lie outside.
  const Seen s = RunJob(Job("{ Start: [-20, 300, -10] Dir: " + UnitDir(0.2, 0.05, 0.95) +
                            " FirstPlane: 0 LastPlane: 9 }"));
  // Both counters are required to be above zero afterwards, since the checks in the loop would
  // pass on an empty list.
  std::size_t outside = 0, inside = 0;
  for (int k = 0; k < 3; ++k)
    for (const caldp::PCHit& r : s.records[k]) {
      if (r.View() == geo::kX) {
        // W runs along the cell, which is y for an X-view cell. The line starts at y 300 and
        // rises, so it stays far above 200.
        EXPECT_GT(r.W(), 200.f);
        EXPECT_EQ(r.ReadDist(), -1.f);
        ++outside;
      }
      else if (r.ReadDist() >= 0)
        ++inside;
    }
  EXPECT_GT(outside, 0u);
  EXPECT_GT(inside, 0u) << "the Y-view cells are crossed at x inside the detector";
}

TEST(PCHitsList, PathCutEdge)
{
  // The XY record of the neighbour plane has path 2 HalfW / |d_v|.
  const Seen wide = RunJob(Job(Track(kDir, 0, 9)));
  // Exactly one record is expected because only plane 4 has neighbour hits; the next line takes
  // its path as the reference.
  ASSERT_EQ(wide.n[0], 1u);
  const float path = wide.records[0][0].Path();
  EXPECT_EQ(RunJob(Job(Track(kDir, 0, 9), "PathCut: " + Num(path))).n[0], 1u) << "equal to the cut";
  // The stored path is single precision; a cut just below the double path drops the record.
  const double below = std::nextafter(double(path), 0.0) - 1e-6;
  // The 1e-6 covers the rounding to float: between 16 and 32, for instance, neighbouring floats
  // are about 1.9e-6 apart, so the double path lies within 1e-6 of the stored one.
  EXPECT_EQ(RunJob(Job(Track(kDir, 0, 9), "PathCut: " + Num(below))).n[0], 0u) << "just above the cut";
}

TEST(PCHitsList, FailuresNameTheirCause)
{
  // The length 1.001 comes from 0.6 and 0.8, each times 1.001. Unlike the zero direction, which
  // only yields no records, this one must stop the event with an error.
  struct Case {
    const char* what;
    std::string config;
    const char* expected;
  } cases[] = {
    {"two slices", Job(Track(kDir, 0, 9, "Slices: 2")), "slices.size() == 1"},
    {"no slice", Job(Track(kDir, 0, 9, "Slices: 0")), "track 0"},
    {"direction of length 1.001", Job(Track("[0, 0.6006, 0.8008]", 0, 9)),
     "ERROR: Direction was not a unit vector.  Skipping Event."},
  };
  for (const Case& c : cases) {
    std::string what;
    try {
      RunJob(c.config);
    }
    catch (const std::exception& e) {
      what = e.what();
    }
    // If the job does not throw, the text stays empty and the search fails, so a missing exception
    // fails the test too.
    EXPECT_NE(what.find(c.expected), std::string::npos) << c.what << ": " << what;
  }
  // A missing key is the configuration's error naming it.
  std::string cfg = Job(Track(kDir, 0, 9));
  // Removes the 13 characters of the key, its value and the trailing space. The text has to match
  // Job literally: if it is not found, replace throws out_of_range outside the try block.
  cfg.replace(cfg.find("PathCut: 100 "), 13, "");
  std::string what;
  try {
    RunJob(cfg);
  }
  catch (const std::exception& e) {
    what = e.what();
  }
  EXPECT_NE(what.find("PathCut"), std::string::npos) << what;
}

}  // namespace
