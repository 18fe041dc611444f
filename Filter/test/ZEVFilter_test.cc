// The summary-variable filter in one-event jobs on planted slices, tracks, vertices and
// identification records: the report lines, the pass rule with NaN and infinite values, the slice
// numbering, the hit summary, the preselection quantities, the muon-identification choice, the
// vertex categories, the header time and the bad configurations. The jobs run with the
// invalid-operation trap enabled, so a NaN met by an ordered comparison ends the test.
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NumuEnergy/test/NumuTestJob.h"
#include "ReMId/ReMId.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"
#include "Simulation/FLSHitList.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"

namespace zevtest {

/// What one event holds: slices (with hits of the shared store) and, per slice index, Kalman
/// tracks with a muon-identification value each (NaN: no record), two-view tracks and vertices.
struct Planted {
  // Stays the first member: the tests write Planted{{NoiseSlice()}}, and aggregate initialization
  // hands the inner braces to this vector.
  std::vector<rb::Cluster> slices;
  std::vector<std::pair<rb::Track, int>> kalman, disc2d;
  // Runs parallel to `kalman`: entry i belongs to track i. PlantZev reads it with at(), so a list
  // shorter than `kalman` ends the job with an exception.
  std::vector<double> remid;
  std::vector<std::pair<rb::Vertex, int>> vertices;
  std::vector<std::pair<int, double>> rvp;  ///< (slice, identifier value) records
  // False means that the "vertex" instance puts nothing at all, which differs from an empty
  // `vertices` list, where empty collections are put.
  bool withVertices = true;
  /// Shower identification: slices with an event-level record, and per slice the number of
  /// shower-level records (each associated with one shower of `showerHits` y-view hits when
  /// `withShowerAssns`).
  std::vector<int> lidSlices;
  // The map's ordering by slice index matters: the "showers" and "lid" instances both walk it, and
  // the n-th record is tied to the n-th shower.
  std::map<int, int> showerLids;
  bool withShowerAssns = true;
  int showerHits = 3;
};
// RunFilter fills this before the job runs; the "slices" instance of PlantZev calls the function
// of the current event.
std::map<unsigned, std::function<Planted()>> gEvents;  // by event number, built inside the job
// The built event is kept here so that the other PlantZev instances work from the same contents
// instead of building it again.
std::map<unsigned, Planted> gBuilt;
extern std::vector<unsigned> gPassed;  // events that passed the path (RecordPassed)

/// Hits of the planted showers, at fixed addresses.
numutest::HitStore& ShowerHits() {
  static numutest::HitStore store(9);
  return store;
}

// One module type serves as all the producers in front of the filter. The configured What picks
// the products an instance declares and puts, so the constructor and produce() must branch alike.
// The "slices" instance has to run first because it builds the event that the others look up in
// gBuilt; "remid" also needs the "kalmantrack" instance, and "lid" the "showers" instance.
class PlantZev : public art::EDProducer {
 public:
  explicit PlantZev(const fhicl::ParameterSet& p) : fWhat(p.get<std::string>("What")) {
    if (fWhat == "slices") {
      produces<std::vector<rb::Cluster>>();
      produces<std::vector<rb::CellHit>>();
    } else if (fWhat == "vertex") {
      produces<std::vector<rb::Vertex>>();
      produces<art::Assns<rb::Vertex, rb::Cluster>>();
    } else if (fWhat == "remid") {
      produces<std::vector<remid::ReMId>>();
      produces<art::Assns<remid::ReMId, rb::Track>>();
    } else if (fWhat == "rvp") {
      produces<std::vector<rvp::RVP>>();
      produces<art::Assns<rvp::RVP, rb::Cluster>>();
    } else if (fWhat == "showers") {
      produces<std::vector<rb::Shower>>();
    } else if (fWhat == "lid") {
      produces<std::vector<slid::EventLID>>();
      produces<art::Assns<slid::EventLID, rb::Cluster>>();
      produces<std::vector<slid::ShowerLID>>();
      produces<art::Assns<slid::ShowerLID, rb::Cluster>>();
      produces<art::Assns<slid::ShowerLID, rb::Shower>>();
    } else {
      // "kalman" and "disc2d" both come here, since they declare the same product types and are
      // told apart by module label.
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
  }
  void produce(art::Event& evt) override {
    const unsigned n = evt.event();
    if (fWhat == "slices") {
      gBuilt[n] = gEvents.at(n)();
      evt.put(std::make_unique<std::vector<rb::Cluster>>(gBuilt[n].slices));
      // The filter configuration names "slicer" as its hit input too, so a hit list has to exist
      // under that label. It stays empty because the hits of the slices live in the static store.
      evt.put(std::make_unique<std::vector<rb::CellHit>>());
      return;
    }
    // at() throws when the "slices" instance has not yet built this event, which shows up a wrong
    // module order in the path.
    const Planted& p = gBuilt.at(n);
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    if (fWhat == "vertex") {
      if (!p.withVertices) return;
      auto out = std::make_unique<std::vector<rb::Vertex>>();
      auto assns = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
      for (const auto& [v, s] : p.vertices) {
        out->push_back(v);
        // The association is made for the last element of `out`, so the push_back has to come
        // before it. The int of the planted pair is the index into the slice list.
        util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
      }
      evt.put(std::move(out));
      evt.put(std::move(assns));
      return;
    }
    if (fWhat == "rvp") {
      auto out = std::make_unique<std::vector<rvp::RVP>>();
      auto assns = std::make_unique<art::Assns<rvp::RVP, rb::Cluster>>();
      for (const auto& [s, value] : p.rvp) {
        out->emplace_back();
        out->back().SetVal(value);
        util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
      }
      evt.put(std::move(out));
      evt.put(std::move(assns));
      return;
    }
    if (fWhat == "showers") {
      auto out = std::make_unique<std::vector<rb::Shower>>();
      // Here `n` is the number of showers of the slice and hides the event number above.
      for (const auto& [slice, n] : p.showerLids)
        for (int k = 0; k < n; ++k) {
          art::PtrVector<rb::CellHit> hits;
          // Steps of two planes stay in one view, because neighbouring planes alternate views.
          // With three hits the planes are 11, 13 and 15, a span of 5 planes, which is the nplane
          // value that ShowerIdentificationBlocks expects.
          for (int h = 0; h < p.showerHits; ++h) hits.push_back(ShowerHits().Add(static_cast<unsigned short>(11 + 2 * h), 50, 100));
          // The last argument, 50, comes back as rec.shw.shwlid.len in the tests.
          out->emplace_back(rb::Prong(hits, TVector3(0, 0, 0), TVector3(0, 0, 1)), k, 50);
        }
      evt.put(std::move(out));
      return;
    }
    if (fWhat == "lid") {
      auto events = std::make_unique<std::vector<slid::EventLID>>();
      auto eventAssns = std::make_unique<art::Assns<slid::EventLID, rb::Cluster>>();
      for (const int sl : p.lidSlices) {
        // The record keeps its default values. The tests expect rec.sel.lid.ann == 0 where a
        // record exists, and that same comparison fails for a slice without one.
        events->emplace_back();
        util::CreateAssn(*this, evt, *events, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(sl)), *eventAssns);
      }
      auto lids = std::make_unique<std::vector<slid::ShowerLID>>();
      auto lidAssns = std::make_unique<art::Assns<slid::ShowerLID, rb::Cluster>>();
      auto showerAssns = std::make_unique<art::Assns<slid::ShowerLID, rb::Shower>>();
      auto showers = evt.getValidHandle<std::vector<rb::Shower>>("showers");
      // Runs on over all slices and is not reset per slice, because the showers lie in one flat
      // list. For counts {0: 2, 3: 1}, slice 0 gets showers 0 and 1 and slice 3 gets shower 2.
      std::size_t next = 0;
      for (const auto& [sl, n] : p.showerLids)
        for (int k = 0; k < n; ++k) {
          lids->emplace_back(11, 0.9);
          util::CreateAssn(*this, evt, *lids, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(sl)), *lidAssns);
          util::CreateAssn(*this, evt, *lids, art::Ptr<rb::Shower>(showers, next++), *showerAssns);
        }
      evt.put(std::move(events));
      evt.put(std::move(eventAssns));
      evt.put(std::move(lids));
      evt.put(std::move(lidAssns));
      // Without the put, the shower-level records and their slice associations still exist and
      // only the link to the showers is absent, which is the case the tests want to tell from an
      // empty record list.
      if (p.withShowerAssns) evt.put(std::move(showerAssns));
      return;
    }
    if (fWhat == "remid") {
      auto tracks = evt.getValidHandle<std::vector<rb::Track>>("kalmantrack");
      auto out = std::make_unique<std::vector<remid::ReMId>>();
      auto assns = std::make_unique<art::Assns<remid::ReMId, rb::Track>>();
      for (std::size_t i = 0; i < tracks->size(); ++i) {
        // std::isnan raises no invalid-operation flag for a quiet NaN, so this check also works
        // while the trap is enabled. The skipped track stays in the track list without an
        // associated record.
        if (std::isnan(p.remid.at(i))) continue;
        out->emplace_back();
        out->back().SetVal(p.remid[i]);
        // 13 is the muon in the PDG numbering.
        out->back().SetPdg(13);
        util::CreateAssn(*this, evt, *out, art::Ptr<rb::Track>(tracks, i), *assns);
      }
      evt.put(std::move(out));
      evt.put(std::move(assns));
      return;
    }
    auto out = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    // Both alternatives are lvalues of the same type, so the loop walks the planted list itself
    // and makes no copy.
    for (const auto& [t, s] : fWhat == "kalman" ? p.kalman : p.disc2d) {
      out->push_back(t);
      util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
    }
    evt.put(std::move(out));
    evt.put(std::move(assns));
  }

 private:
  std::string fWhat;
};

}  // namespace zevtest

// Registers the class with art, so that the job configuration can name it as module_type PlantZev.
DEFINE_ART_MODULE(zevtest::PlantZev)

namespace {

using namespace zevtest;
using numutest::HitStore;

/// The filter's keys with the planted labels; "none" names products that no module puts.
std::string FilterConfig(const std::string& expression) {
  // The expression is pasted between double quotes, so it must not contain a double quote itself.
  return R"(zev: { module_type: ZEVFilter GeneratorInput: "generator" ExposureInput: "exposure" ClusterInput: "slicer"
  HitInput: "slicer" KalmanInput: "kalmantrack" DiscreteInput: "none" Discrete2dInput: "disc2d" CosmicInput: "none"
  FuzzyInput: "none" ElasticInput: "elasticarms" QwShowerInput: "none" NumuEnergyInput: "none" RemidInput: "remid"
  QepidInput: "none" NueSelInput: "none" LIDInput: "lid" LemInput: "none" RvpInput: "rvp" CosRejInput: "none"
  KalmanMichelEInput: "none" CosmicMichelEInput: "none" DiscreteMichelEInput: "none" NueSandboxInput: "none"
  NumuSandboxInput: "none" TarnBeamInput: "none" GeneratorInfo: false MRCCParentInput: "none"
  Expression: ")" + expression + "\" }";
}

struct JobResult {
  std::vector<unsigned> passed;
  std::string err, out;
};

/// Runs the filter over the planted events (numbers 1...) with `expression`; with `id` the first
/// event gets that run/subrun/event and time.
JobResult RunFilter(const std::string& expression, const std::vector<std::function<Planted()>>& events,
                    art::EventID first = art::EventID(1, 1, 1), art::Timestamp time = art::Timestamp(),
                    bool trap = true, bool simulated = false) {
  // The conversion factor sets the energies that the tests expect: 40 hits of 150 PE and 60 of 50
  // PE add up to 9000 PE, and 9000 * 0.0001 gives 0.9 GeV. The path lists the slicer first,
  // kalmantrack before remid and showers before lid, as the planting modules read each other's
  // products. The analyzer selects on path p, so it sees the events that the filter let through.
  const std::string cfg = numutest::Services(numutest::kFar) + R"(
services.Calibrator.GeVPerPECorr: 0.0001
services.BackTracker: {}
physics: {
  producers: { slicer: { module_type: PlantZev What: "slices" } kalmantrack: { module_type: PlantZev What: "kalman" }
               disc2d: { module_type: PlantZev What: "disc2d" } elasticarms: { module_type: PlantZev What: "vertex" }
               remid: { module_type: PlantZev What: "remid" } rvp: { module_type: PlantZev What: "rvp" }
               showers: { module_type: PlantZev What: "showers" } lid: { module_type: PlantZev What: "lid" } }
  filters: { )" + FilterConfig(expression) + R"( }
  p: [ slicer, kalmantrack, disc2d, elasticarms, remid, rvp, showers, lid, zev ]
  trigger_paths: [p]
  analyzers: { rec: { module_type: RecordPassed SelectEvents: [p] } }
  e: [rec]
})";
  art::test::TestJob job(cfg);
  // The three globals outlive a job; leftovers from the previous call would otherwise mix into
  // this one's events and result.
  gEvents.clear();
  gBuilt.clear();
  gPassed.clear();
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Later events count on from the first within the same run and subrun: a first event 45 is
    // followed by 46. This keeps the numbers distinct, which gEvents needs because its key is the
    // event number alone.
    const art::EventID id = i == 0 ? first : art::EventID(first.run(), first.subRun(), first.event() + i);
    auto& entry = job.addEvent(id).setTime(time);
    // The list is empty on purpose: its presence is what makes the filter take the event as
    // simulated, with rec.hdr.ismc equal to 1.
    if (simulated) entry.put("geantgen", "", "G4", std::make_unique<std::vector<sim::FLSHitList>>());
    gEvents[id.event()] = events[i];
  }
  JobResult r;
  // GoogleTest allows one capture per stream at a time, so each way out of this function has to
  // collect both streams. A capture left open would abort the next RunFilter call.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Enabled after the setup, so the trap covers the run of the job and not the building of the
  // configuration. Callers pass false where the planted slice itself leads to an invalid
  // operation.
  if (trap) feenableexcept(FE_INVALID);
  try {
    job.run();
  } catch (...) {
    // The trap belongs to the thread's floating-point state and would stay on for later code if
    // the exception left without this reset.
    fedisableexcept(FE_INVALID);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    // The caller must see the exception: BadExpressionsEndTheConfiguration checks its text.
    throw;
  }
  fedisableexcept(FE_INVALID);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  r.passed = gPassed;
  return r;
}

HitStore& Store() {
  static HitStore store;  // hits outlive the jobs
  return store;
}

/// A slice of `nMip` hits of 150 PE (MIP hits) and `nOther` of `peOther` PE, one per plane from
/// `plane0` on, cell 100.
rb::Cluster Slice(int nMip, int nOther, float peOther = 50, unsigned plane0 = 10) {
  art::PtrVector<rb::CellHit> hits;
  unsigned plane = plane0;
  // MIP hits come first. Slice(40, 60) fills planes 10 to 49 with 150 PE and 50 to 109 with 50 PE,
  // which gives the first plane 10, last plane 109 and 100 contiguous planes that the summary test
  // expects.
  for (int k = 0; k < nMip + nOther; ++k) hits.push_back(Store().Add(plane++, 100, k < nMip ? 150.f : peOther));
  return rb::Cluster(hits);
}

rb::Cluster NoiseSlice() {
  rb::Cluster c = Slice(1, 2, 50, 300);
  c.SetNoise(true);
  return c;
}

/// A track along z with `length` cm (two trajectory points), no hits.
rb::Track Track(double length) {
  rb::Track t(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 100), TVector3(0, 0, 1));
  t.AppendTrajectoryPoint(TVector3(0, 0, 100 + length));
  return t;
}

// An empty `what` is found at position 0 and gives true; the muon-identification cases with
// nothing to report rely on this.
bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(ZEVFilterJob, ReportLinesPassRuleAndSliceNumbering) {
  // Event 45 of run 12, subrun 3: noise slice 0, empty slice 1, slice 2 of 48 hits, slice 3 of 5.
  const auto event = [] {
    Planted p;
    p.slices = {NoiseSlice(), rb::Cluster(), Slice(10, 38), Slice(2, 3)};
    // The infinite value sits on slice 2 and matters only to expressions that name
    // rec.sel.rvp.pid. Slice 3 has no record, so the same variable is NaN there.
    p.rvp = {{2, std::numeric_limits<double>::infinity()}};
    return p;
  };
  struct Case {
    const char* what;
    std::string expression;
    bool pass;
    std::string line;  // written to standard error
  };
  // A result that is NaN or non-zero passes. rec.sel.lem.pid alone evaluates to NaN and passes,
  // while NaN > 0.5 evaluates to 0 and fails. In the infinite case slice 2 would pass through its
  // 48 hits, but the infinite parameter rules it out; slice 3 then passes as NaN > 0 is false and
  // 5 > 0 is true.
  const std::vector<Case> cases = {
      {"first passing slice reported, later ones not", "rec.slc.nhit > 3 && rec.hdr.subevt > 0", true,
       "Run 12, Subrun 3, Event 45, Slice 2: rec.hdr.subevt: 2, rec.slc.nhit: 48\n"},
      {"empty expression names the first physics slice", "", true, "Run 12, Subrun 3, Event 45, Slice 2: \n"},
      {"a later slice", "rec.slc.nhit < 10", true, "Run 12, Subrun 3, Event 45, Slice 3: rec.slc.nhit: 5\n"},
      {"no slice passes", "rec.slc.nhit > 100", false, "Run 12, Subrun 3, Event 45: No matching slices\n"},
      {"a missing product's variable alone is NaN and passes", "rec.sel.lem.pid", true,
       "Run 12, Subrun 3, Event 45, Slice 2: rec.sel.lem.pid: nan\n"},
      {"compared, it fails", "rec.sel.lem.pid > 0.5", false, "Run 12, Subrun 3, Event 45: No matching slices\n"},
      {"an infinite parameter fails the slice silently", "rec.sel.rvp.pid > 0 || rec.slc.nhit > 0", true,
       "Run 12, Subrun 3, Event 45, Slice 3: rec.sel.rvp.pid: nan, rec.slc.nhit: 5\n"},
      {"non-noise non-empty slices counted", "rec.slc.nnonnoise == 2", true,
       "Run 12, Subrun 3, Event 45, Slice 2: rec.slc.nnonnoise: 2\n"},
  };
  for (const auto& c : cases) {
    const JobResult r = RunFilter(c.expression, {event}, art::EventID(12, 3, 45));
    EXPECT_EQ(!r.passed.empty(), c.pass) << c.what;
    EXPECT_TRUE(Has(r.err, c.line)) << c.what << "\n" << r.err;
    // Applies to the cases that expect slice 2: slice 3 must then be absent from the report, as
    // the filter stops at the first passing slice.
    if (c.pass) EXPECT_FALSE(Has(r.err, "Slice 3") && Has(c.line, "Slice 2")) << c.what;
  }
}

TEST(ZEVFilterJob, AllNoiseOrNoSlicesDropped) {
  // The empty expression accepts the first physics slice it meets, so these events can fail only
  // because they have none: a noise slice, a slice without hits, and no slice.
  for (const auto& make : std::vector<std::function<Planted()>>{
           [] { return Planted{{NoiseSlice()}}; }, [] { return Planted{{rb::Cluster()}}; }, [] { return Planted{}; }}) {
    const JobResult r = RunFilter("", {make});
    EXPECT_TRUE(r.passed.empty());
    EXPECT_TRUE(Has(r.err, "Run 1, Subrun 1, Event 1: No matching slices\n")) << r.err;
  }
}

TEST(ZEVFilterJob, SliceSummaryAndPreselectionValues) {
  // Slice 0: 40 MIP and 60 other hits (0.9 GeV, MIP fraction 0.4) with a 100 cm two-view track
  // and a vertex; slice 1 the same without tracks or vertices.
  const auto event = [] {
    Planted p;
    // The second slice starts at plane 200, clear of planes 10 to 109 of the first, so the two
    // differ in position and not in hit counts or energy.
    p.slices = {Slice(40, 60), Slice(40, 60, 50, 200)};
    p.disc2d = {{Track(100), 0}};
    p.vertices = {{rb::Vertex(1, 2, 3, 0), 0}};
    return p;
  };
  struct Case {
    std::string expression;
    bool pass;
  };
  // An event passes when one of its slices does, so the rec.hdr.subevt term ties a condition to
  // one slice. The vertex value packs the coordinates into one number: (1, 2, 3) gives 1 + 2 * 1e5
  // + 3 * 1e10 = 30000200001. Slice 1 has no vertex and reads the large negative value instead.
  const std::vector<Case> cases = {
      {"rec.slc.nhit == 100 && rec.slc.ncalhit == 100 && rec.slc.nmiphit == 40 && rec.hdr.subevt == 0", true},
      {"rec.slc.firstplane == 10 && rec.slc.lastplane == 109 && rec.slc.ncontplanes == 100 && rec.slc.firstcell == 100",
       true},
      {"abs(rec.slc.calE - 0.9) < 1e-4 && abs(rec.sel.nuepre.fracmip - 0.4) < 1e-6", true},
      {"rec.sel.nuepre.passpre == 1 && rec.hdr.subevt == 0", true},
      {"rec.sel.nuepre.passpre == 1 && rec.hdr.subevt == 1", false},  // no two-view track
      {"rec.sel.nuepre.lengthdiscrete2d == 100 && rec.sel.nuepre.ncell == 100", true},
      {"rec.sel.nuepre.vtx == 1 + 2e5 + 3e10", true},
      {"rec.sel.nuepre.vtx == -999999999999999 && rec.hdr.subevt == 1", true},
      {"rec.vtx.nelastic == 1 && rec.hdr.subevt == 0", true},
      {"rec.vtx.nelastic == 0 && rec.hdr.subevt == 1", true},
      {"rec.trk.ndiscrete2d == 1 && rec.trk.nkalman == 0", true},
      {"rec.sel.rvp.pid", true},  // no records: NaN passes
  };
  for (const auto& c : cases) EXPECT_EQ(!RunFilter(c.expression, {event}).passed.empty(), c.pass) << c.expression;
  // Without the vertex association both vertex values stay NaN; the element 0 of the rvp list.
  const auto noVertex = [] {
    Planted p;
    p.slices = {Slice(40, 60)};
    p.withVertices = false;
    p.rvp = {{0, 0.75}};
    return p;
  };
  EXPECT_EQ(RunFilter("rec.sel.nuepre.vtx", {noVertex}).err.find("rec.sel.nuepre.vtx: nan") != std::string::npos, true);
  // A count of 0 would satisfy >= 0, so the failure shows that the variable is NaN and not zero.
  EXPECT_TRUE(RunFilter("rec.vtx.nelastic >= 0", {noVertex}).passed.empty());
  EXPECT_FALSE(RunFilter("rec.sel.rvp.pid == 0.75", {noVertex}).passed.empty());
}

TEST(ZEVFilterJob, MipHitWindowIsOpen) {
  // Corrected photo-electrons of exactly 100 or 245 are not MIP hits; 100.5 and 244.5 are.
  const auto event = [] {
    art::PtrVector<rb::CellHit> hits;
    unsigned plane = 10;
    for (const float pe : {100.f, 245.f, 100.5f, 244.5f, 99.f, 300.f}) hits.push_back(Store().Add(plane++, 100, pe));
    return Planted{{rb::Cluster(hits)}};
  };
  EXPECT_EQ(RunFilter("rec.slc.nmiphit == 2 && rec.slc.ncalhit == 6", {event}).passed.size(), 1u);
}

TEST(ZEVFilterJob, UncalibratedSliceAndVertexCategories) {
  // PE 0 does not calibrate: every hit counts in nhit only.
  const auto event = [] {
    Planted p;
    p.slices = {Slice(0, 5, 0)};
    p.vertices = {{rb::Vertex(1, 2, 3, 0), 0}};
    return p;
  };
  const JobResult r = RunFilter(
      "rec.slc.nhit == 5 && rec.slc.ncalhit == 0 && rec.slc.firstplane == 99999999 && rec.slc.firstcell == 99999999 && "
      "rec.slc.ncellsfromedge == 99999999 && rec.slc.lastplane == 0 && rec.slc.lastcell == 0 && "
      "rec.slc.ncontplanes == 0 && rec.sel.nuepre.fracmip == -1 && rec.sel.nuepre.passpre == 0",
      {event}, art::EventID(1, 1, 1), art::Timestamp(), false);  // the cluster's energy-weighted means are 0/0 here
  EXPECT_EQ(r.passed.size(), 1u) << r.err;
  // "rec.vtx.nelastic" alone leaves the electron-identification vertex NaN.
  EXPECT_TRUE(Has(RunFilter("rec.vtx.nelastic + rec.vtx.elecid.vtx*0", {event}, art::EventID(1, 1, 1), art::Timestamp(),
                            false).err,
                  "rec.vtx.elecid.vtx: nan"));
}

TEST(ZEVFilterJob, MuonIdentificationChoice) {
  struct Case {
    const char* what;
    std::vector<double> lengths, values;  // per Kalman track of slice 0
    std::string expression, reported;
  };
  const double nan = std::nan("");
  // The index counts from the longest track and not in planting order: the 300 cm track is planted
  // second but has index 0, and the 100 cm track has index 1. In the all-zero case pid stays NaN,
  // and the expression passes because NaN counts as true in the && chain.
  const std::vector<Case> cases = {
      {"tie: the longer track", {100, 300}, {0.8, 0.8},
       "rec.sel.remid.bestidx == 0 && rec.sel.remid.len == 300 && rec.sel.remid.nmuid == 2 && rec.sel.remid.pid == 0.8",
       ""},
      {"largest value wins", {100, 300}, {0.9, 0.8}, "rec.sel.remid.bestidx == 1 && rec.sel.remid.len == 100", ""},
      {"all zero: indices and count only", {100, 300}, {0, 0},
       "rec.sel.remid.bestidx == 0 && rec.sel.remid.bestidx3d == 0 && rec.sel.remid.nmuid == 2 && rec.sel.remid.pid",
       "rec.sel.remid.pid: nan"},
      {"a track without a record is not counted", {100, 300}, {0.5, nan},
       "rec.sel.remid.nmuid == 1 && rec.sel.remid.len == 100 && rec.sel.remid.measfrac == 0", ""},
  };
  for (const auto& c : cases) {
    // Captured by copy, as the function is stored in gEvents and stays there after this loop step
    // has ended.
    const auto event = [c] {
      Planted p;
      p.slices = {Slice(40, 60)};
      for (const double l : c.lengths) p.kalman.emplace_back(Track(l), 0);
      p.remid = c.values;
      return p;
    };
    const JobResult r = RunFilter(c.expression, {event});
    EXPECT_EQ(r.passed.size(), 1u) << c.what << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, c.reported)) << c.what << "\n" << r.err;
  }
}

TEST(ZEVFilterJob, UnusedCategoriesReadNoAssociationAndHeaderTime) {
  const auto event = [] {
    Planted p;
    p.slices = {Slice(40, 60), Slice(40, 60, 50, 200)};
    p.kalman = {{Track(100), 0}};
    p.remid = {0.5};
    p.vertices = {{rb::Vertex(1, 2, 3, 0), 0}};
    return p;
  };
  // An energy is never below zero here, so no slice passes and the filter has to go through both.
  // The planted tracks and vertices make the zero meaningful: there are associations to read, but
  // the expression uses none of them.
  const JobResult slc = RunFilter("rec.slc.calE < 0", {event});
  EXPECT_TRUE(Has(slc.err, " 2 slices examined, 0 association lists read")) << slc.err;
  const JobResult trk = RunFilter("rec.trk.nkalman < 0", {event});
  EXPECT_TRUE(Has(trk.err, " 2 slices examined, 4 association lists read")) << trk.err;

  // 23:30 local time is hour 24 of the record, 00:10 hour 1.
  setenv("TZ", "UTC", 1);
  tzset();
  // Midnight of the day plus 84600 seconds, which is 23:30. Adding 2400 more gives 87000, that is
  // 600 seconds into the next day, or 00:10. The record's hour is the clock hour plus one, hence
  // 24 and 1.
  const std::uint64_t late = 1700000000ull - 1700000000ull % 86400 + 23 * 3600 + 1800;
  for (const auto& [secs, hour] : std::vector<std::pair<std::uint64_t, int>>{{late, 24}, {late + 2400, 1}}) {
    // The art timestamp carries the seconds in its upper 32 bits, hence the shift, while
    // rec.hdr.unixtime gives the plain seconds back.
    const JobResult r = RunFilter("rec.hdr.hour == " + std::to_string(hour) + " && rec.hdr.unixtime == " +
                                      std::to_string(secs) + " && rec.hdr.ismc == 0 && rec.spill.isgoodspill == 0",
                                  {event}, art::EventID(1, 1, 1), art::Timestamp(secs << 32));
    EXPECT_EQ(r.passed.size(), 1u) << hour << "\n" << r.err;
  }
  // The translation's messages.
  EXPECT_TRUE(Has(slc.out, "Expression is: rec.slc.calE < 0\n"));
  // The size is fixed here, so adding or removing a variable in the filter's table means changing
  // this number as well.
  EXPECT_TRUE(Has(slc.err, "ZEVFilterMap size is: 311"));
  EXPECT_TRUE(Has(RunFilter("", {event}).err, "Null Expression"));
}

TEST(ZEVFilterJob, ShowerIdentificationBlocks) {
  // Slice 0: event and shower records with a shower of three hits of one view; slice 1: an event record
  // and no shower record; slice 2: neither.
  const auto event = [](bool showerAssns) {
    // The flag is copied into the inner function, which runs inside the job when the outer call
    // has long returned.
    return [showerAssns] {
      Planted p;
      p.slices = {Slice(10, 10), Slice(10, 10, 50, 200), Slice(10, 10, 50, 300)};
      p.lidSlices = {0, 1};
      p.showerLids = {{0, 1}};
      p.withShowerAssns = showerAssns;
      return p;
    };
  };
  // No slice reaches this energy, so all three are examined and the printed lines can be counted:
  // one foLID line per slice, and fmShwLID lines for the two slices that have an event-level
  // record.
  const JobResult lid = RunFilter("rec.energy.lid.E > 1e9", {event(true)});
  EXPECT_TRUE(lid.passed.empty());
  EXPECT_EQ(Count(lid.out, "foLID.isValid()\n"), 3);
  EXPECT_EQ(Count(lid.out, "fmShwLID.isValid()\n"), 2);
  struct Case {
    std::string expression;
    bool showerAssns, pass;
  };
  const std::vector<Case> cases = {
      {"rec.shw.shwlid.nhit == 3 && rec.shw.shwlid.nhitx + rec.shw.shwlid.nhity == 3 && rec.shw.shwlid.view != 2 && "
       "rec.hdr.subevt == 0",
       true, true},  // one view only: 0 or 1
      {"rec.shw.shwlid.len == 50 && rec.shw.shwlid.nplane == 5", true, true},
      // An empty shower-record list or a missing shower association: NaN, not the end of the job.
      {"rec.shw.shwlid.nhit >= 0 && rec.hdr.subevt == 1", true, false},
      {"rec.shw.shwlid.nhit >= 0", false, false},
      {"rec.sel.lid.ann == 0 && rec.sel.lid.shwlid.ann > 0.8 && rec.hdr.subevt == 0", true, true},
      {"rec.sel.lid.ann == 0 && rec.hdr.subevt == 1 && rec.sel.lid.shwlid.ann + 1", true, true},  // NaN passes in &&
      {"rec.sel.lid.ann == 0 && rec.hdr.subevt == 2", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(!RunFilter(c.expression, {event(c.showerAssns)}).passed.empty(), c.pass) << c.expression;
}

TEST(ZEVFilterJob, SimulatedEventReadsGoodSpill) {
  const auto event = [] { return Planted{{Slice(1, 1)}}; };
  // No spill data is planted, yet a simulated event reads as a good spill; the header-time test
  // expects 0 for the same variable in real events.
  const JobResult r = RunFilter("rec.spill.isgoodspill == 1 && rec.spill.spillpot == 0 && rec.hdr.ismc == 1", {event},
                                art::EventID(1, 1, 1), art::Timestamp(), true, true);
  EXPECT_EQ(r.passed.size(), 1u) << r.err;
  EXPECT_FALSE(Has(r.err, "Spill Data not found for real data event"));
}

TEST(ZEVFilterJob, BadExpressionsEndTheConfiguration) {
  const auto event = [] { return Planted{{Slice(1, 1)}}; };
  struct Case {
    std::string expression, expected;
  };
  const std::vector<Case> cases = {
      {"REC.SLC.CALE > 1", "\"REC.SLC.CALE\" is written in another letter case than the table's \"rec.slc.calE\""},
      {"rec.slc.calEnergy > 1", "TFormula"},  // a word that is no table name
      {"rec.slc.calE >", "TFormula"},
      {"rec.slc.calE > x", "own variables"},
  };
  for (const auto& c : cases) {
    // RunFilter switches the trap off and ends both captures before it rethrows, so the loop can
    // go on with the next expression after a failure.
    try {
      RunFilter(c.expression, {event});
      // Reached only when the job accepted the expression.
      ADD_FAILURE() << c.expression;
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_TRUE(Has(what, "The expression \"" + c.expression + "\"")) << what;
      EXPECT_TRUE(Has(what, c.expected)) << what;
    }
  }
}

}  // namespace
