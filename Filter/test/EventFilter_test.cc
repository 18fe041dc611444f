// The event-variable filter in jobs on planted truth, deposit lists, digits, slices and tracks:
// each variable's source, the data and cosmic cases, the steep-track rule, the pass rule and the
// configurations the formula language rejects.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/FLSHitList.h"
#include "TLorentzVector.h"
#include "art/Testing/TestJob.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace zevtest {
// Defined beside the RecordPassed module, which appends to it while the job runs. The module and
// these tests share it because they run in one process.
extern std::vector<unsigned> gPassed;
}

namespace {

/// The first record: a muon-neutrino CC interaction of `enu` GeV at `vtx` (or a cosmic record).
simb::MCTruth Record(bool neutrino, double enu, TVector3 vtx) {
  simb::MCTruth t;
  simb::MCParticle nu(-1, 14, "primary", -1, 0, 0);
  nu.AddTrajectoryPoint(TLorentzVector(vtx, 0), TLorentzVector(0, 0, enu, enu));
  simb::MCParticle mu(1, 13, "primary");
  mu.AddTrajectoryPoint(TLorentzVector(vtx, 0), TLorentzVector(0, 0, 1, 1.1));
  // The neutrino is added ahead of the muon, and SetNeutrino follows both because it works on the
  // particles already in the record. The 0 and 1001 passed to it are what the tests read back as
  // ccnc and iact.
  if (neutrino) t.Add(nu);
  t.Add(mu);
  t.SetOrigin(neutrino ? simb::kBeamNeutrino : simb::kCosmicRay);
  if (neutrino) t.SetNeutrino(0, 0, 1001, 0, 0, 0, 0, 0, 0, 0);
  return t;
}

// The stop is added as a trajectory point because the constructor takes only a start and a
// direction. Nothing here enforces steepness; one test builds a flat track with it.
rb::Track Steep(TVector3 start, TVector3 stop) {
  rb::Track t(art::PtrVector<rb::CellHit>(), start, (stop - start).Unit());
  t.AppendTrajectoryPoint(stop);
  return t;
}

struct Event {
  bool simulated = true;
  std::vector<simb::MCTruth> truth;
  std::vector<rb::Track> tracks;
};

/// Runs the filter with `expression` over the events; returns the numbers of those kept.
std::vector<unsigned> RunEventFilter(const std::string& expression, const std::vector<Event>& events) {
  // The expression is pasted between double quotes in the configuration, so it must not contain
  // one itself. The analyzer selects on path p, which holds only the filter, and thus sees just
  // the events the filter kept.
  art::test::TestJob job(R"(
#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd BackTracker: {} }
services.Geometry.GDML: "Geometry/gdml/fardet-2013.gdml"
physics: { filters: { f: { module_type: Filter Expression: ")" + expression + R"(" } }
           p: [f] trigger_paths: [p] analyzers: { rec: { module_type: RecordPassed SelectEvents: [p] } } e: [rec] })");
  unsigned n = 0;
  for (const Event& e : events) {
    // Numbers start at 1, so the expected lists below count events from 1.
    auto& entry = job.addEvent({1, 1, ++n});
    entry.setRealData(!e.simulated);
    entry.put("generator", "", "Gen", std::make_unique<std::vector<simb::MCTruth>>(e.truth));
    entry.put("geantgen", "", "G4", std::make_unique<std::vector<sim::FLSHitList>>(3));
    std::vector<rawdata::RawDigit> digits;
    // The totadc == 80 case pins down which samples count: 100 and -20, the first of each digit,
    // without the 5.
    digits.emplace_back(0, 0, std::vector<int16_t>{100, 5}, 10);
    digits.emplace_back(1, 1, std::vector<int16_t>{-20}, 20);
    entry.put("daq", "", "Daq", std::make_unique<std::vector<rawdata::RawDigit>>(digits));
    std::vector<rb::Cluster> slices(3);
    // One slice of three is noise, and the expected nslice == 3 shows that it is counted too.
    slices[0].SetNoise(true);
    entry.put("slicer", "", "Reco", std::make_unique<std::vector<rb::Cluster>>(slices));
    entry.put("kalmantrack", "", "Reco", std::make_unique<std::vector<rb::Track>>(e.tracks));
  }
  // The list outlives a job, so numbers from the previous expression would otherwise remain in it.
  zevtest::gPassed.clear();
  job.run();
  return zevtest::gPassed;
}

TEST(EventFilterJob, VariablesFromTheirSources) {
  const TVector3 centre(0, 0, 3000);
  Event nu;
  nu.truth = {Record(true, 2.5, centre), Record(false, 0, centre)};
  nu.tracks = {Steep({10, 700, 100}, {20, -600, 200})};
  // The neutrino is now the second record. Event 2 is expected to read pdg and enu as 0, so only
  // the first record supplies them, while nevts still counts.
  Event cosmicFirst = nu;
  cosmicFirst.truth = {Record(false, 0, centre), Record(true, 2.5, centre)};
  Event data = nu;
  data.simulated = false;
  // The second track is the one that lets event 1 pass, yet event 4 is expected to fail
  // vertex_in_fiducial: a later track does not make up for the first.
  Event shallowFirst = nu;
  shallowFirst.tracks = {Steep({0, 0, 100}, {0, 10, 900}), Steep({10, 700, 100}, {20, -600, 200})};
  Event equalX = nu;
  equalX.tracks = {Steep({10, 700, 100}, {10, -600, 200})};
  const std::vector<Event> events = {nu, cosmicFirst, data, shallowFirst, equalX};

  struct Case {
    std::string expression;
    std::vector<unsigned> kept;
  };
  // Events 1 to 5 are nu, cosmicFirst, data, shallowFirst and equalX. In "enu - 2.5" events 2 and
  // 3 evaluate to -2.5 and are kept, so any non-zero result passes, not only a positive one.
  const std::vector<Case> cases = {
      {"", {1, 2, 3, 4, 5}},
      {"nevts == 2 && pdg == 14 && ccnc == 0 && iact == 1001 && enu == 2.5", {1, 4, 5}},
      {"nevts > 0", {1, 2, 4, 5}},  // the data event reads 0
      {"pdg == 0 && enu == 0 && x == 0 && z == 0 && edge == 0 && is_inside_fiducial_volume == 0", {2, 3}},
      {"z == 3000 && is_inside_fiducial_volume == 1 && edge > 0", {1, 4, 5}},
      {"nhit == 2 && totadc == 80 && nslice == 3 && slicenxhit == 0 && nFLShit == 3", {1, 2, 3, 4, 5}},
      {"vertex_in_fiducial", {1, 2, 3}},
      {"enu - 2.5", {2, 3}},  // exactly 0 rejects
      {"sqrt(-1)", {1, 2, 3, 4, 5}},  // NaN passes
  };
  for (const auto& c : cases) EXPECT_EQ(RunEventFilter(c.expression, events), c.kept) << c.expression;
}

TEST(EventFilterJob, RejectedExpressionsNameTheirText) {
  // The first turns into "e[5]p([4]) > 1", the second lacks an operand, and the third keeps its
  // capital N because event names are matched with letter case.
  for (const std::string bad : {"exp(enu) > 1", "nslice >", "Nslice > 1"}) {
    try {
      RunEventFilter(bad, {Event{}});
      ADD_FAILURE() << bad;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("The expression \"" + bad + "\""), std::string::npos) << e.what();
    }
  }
}

}  // namespace
