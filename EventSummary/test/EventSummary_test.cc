// The event report as golden text on a recorded-data event of the far test detector with planted
// digits, trigger, spill, truth and reconstruction: every section, none (banners only), every
// optional product absent, an unnamed trigger type and an empty trigger collection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "SummaryData/SpillData.h"
#include "TLorentzVector.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace evtsumtest {

/// Hits of planes 0 to 3 (cell 2).
class PlantHits : public art::EDProducer {
public:
  // art accepts a put only for a product type declared here.
  explicit PlantHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& e) override
  {
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    // The views run y, x, y, x, so the x hits sit at indexes 1 and 3, which is where PlantReco
    // picks them.
    for (unsigned p = 0; p < 4; ++p) {
      rb::CellHit h;
      h.SetPlane(p);
      h.SetCell(2);
      h.SetView(p % 2 ? geo::kX : geo::kY);  // the test detector's planes start with y
      hits->push_back(h);
    }
    e.put(std::move(hits));
  }
};

/// The slices, prongs and tracks over those hits.
class PlantReco : public art::EDProducer {
public:
  // One declaration for each of the three collections that produce() puts.
  explicit PlantReco(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Prong>>();
    produces<std::vector<rb::Track>>();
  }
  void produce(art::Event& e) override
  {
    // Reads the hits by the label calhit, so PlantHits has to run earlier on the same path;
    // RunSummary lists calhit before reco for that reason.
    const auto handle = e.getValidHandle<std::vector<rb::CellHit>>("calhit");
    art::PtrVector<rb::CellHit> all, xs;
    for (std::size_t i = 0; i < 4; ++i) all.push_back(art::Ptr<rb::CellHit>(handle, i));
    xs.push_back(all[1]);
    xs.push_back(all[3]);
    auto clusters = std::make_unique<std::vector<rb::Cluster>>();
    clusters->emplace_back(all);
    // The second slice holds the two x hits and is marked as noise, so the event has one ordinary
    // slice and one noise slice for the report to tell apart.
    clusters->emplace_back(geo::kX, xs);
    clusters->back().SetNoise(true);
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    // The direction has unit length: 0.36 + 0.64 = 1.
    prongs->emplace_back(all, TVector3(1, 2, 3), TVector3(0, 0.6, 0.8));
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    tracks->emplace_back(all, TVector3(0, 100, 10), TVector3(0, -0.6, 0.8));
    // From (0, 100, 10) to (0, 40, 90) the step is (0, -60, 80): length 100, along the direction
    // given above.
    tracks->back().AppendTrajectoryPoint(TVector3(0, 40, 90));
    e.put(std::move(clusters));
    e.put(std::move(prongs));
    e.put(std::move(tracks));
  }
};

}  // namespace evtsumtest

DEFINE_ART_MODULE(evtsumtest::PlantHits)
DEFINE_ART_MODULE(evtsumtest::PlantReco)

namespace {

using daqchannelmap::DAQChannelMap;

// Describes what RunSummary puts in the event; the default is a full event with trigger type 0.
struct Planted {
  bool optional = true;   // spill, truth, Hough results, vertices and the reconstruction
  int triggerType = 0;    // -1: an empty trigger collection
};

// Runs one job with the given switches on one planted event and returns what it printed to
// standard output. That text holds more than the report, so callers cut it with Report().
std::string RunSummary(const std::string& switches, const Planted& planted)
{
  // Without the path p the two producers are configured but not run, so the slices, prongs and
  // tracks are truly absent and not just empty.
  const std::string reco = planted.optional ? "p: [calhit, reco]" : "";
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny CMap: {} BadChanList: {} }
physics: { producers: { calhit: { module_type: PlantHits } reco: { module_type: PlantReco } } )" + reco + R"(
           analyzers: { sum: { module_type: EventSummary )" + switches + R"(
                               RawDigitLabel: "daq" RawTriggerLabel: "daq" SpillLabel: "spill" MCLabel: "generator"
                               HoughLabel: "hough" VertexLabel: "vertex" ClusterLabel: "reco" ProngLabel: "reco"
                               TrackLabel: "reco" } } e: [sum] })");
  // Sunday 2 March 2014, 09:05:07.25 UTC.
  const std::uint64_t seconds = 1393751107, nanoseconds = 250000000;
  auto& ev = job.addEvent({12345, 2, 77});
  // A timestamp keeps the seconds in its upper 32 bits and the nanoseconds in its lower 32. The
  // event counts as real data even when truth is planted.
  ev.setTime(art::Timestamp((seconds << 32) | nanoseconds)).setRealData(true);
  auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
  // Planes 0 to 3, cell 2: four hits, at 220 µs (in the beam window) but the last at 300 µs.
  for (unsigned p = 0; p < 4; ++p) {
    rawdata::RawDigit d;
    // The integer division gives 2 for planes 0 and 1 and 42 for planes 2 and 3.
    d.SetChannel(DAQChannelMap::encodeLChan(2, p, 2 + 40 * (p / 2)));
    // The clock has 64 counts per µs: 220 µs is 14080 and 300 µs is 19200.
    d.SetTDC(p < 3 ? 220 * 64 : 300 * 64);
    d.SetADC(0, 100);
    digits->push_back(d);
  }
  ev.put("daq", "", "Data", std::move(digits));
  auto triggers = std::make_unique<std::vector<rawdata::RawTrigger>>();
  // With -1 the collection is still put, but empty, which is a different case from a missing
  // product.
  if (planted.triggerType >= 0) {
    triggers->emplace_back();
    triggers->back().fTriggerMask_TriggerType = uint8_t(planted.triggerType);
    triggers->back().fTriggerRange_TriggerLength = 1100;
  }
  ev.put("daq", "", "Data", std::move(triggers));
  if (planted.optional) {
    auto spill = std::make_unique<sumdata::SpillData>();
    // The event's own second plus 123 ns. A double can't hold this number exactly (its steps are
    // 256 at this size), so a lossy print would show in the golden text.
    spill->spilltimensec = 1393751107000000123ull;
    spill->deltaspilltimensec = -42;
    spill->spillpot = 3.5;
    spill->hornI = -199.5;
    spill->posx = 0.25;
    spill->posy = -0.5;
    spill->widthx = 1.25;
    spill->widthy = 1.5;
    ev.put("spill", "", "Data", std::move(spill));
    auto truth = std::make_unique<std::vector<simb::MCTruth>>();
    simb::MCTruth t;
    t.SetOrigin(simb::Origin_t(1));
    simb::MCParticle nu(1, 14, "primary", -1, 0, 0);
    // The trajectory point carries the momentum and energy; without one the particle would have no
    // energy to report.
    nu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 2.5, 2.5));
    simb::MCParticle mu(2, 13, "primary", -1, 0.1057, 1);
    mu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1.5, 1.75));
    simb::MCParticle odd(3, 9999999, "primary", -1, 1, 1);
    odd.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 0, 1));
    t.Add(nu);
    t.Add(mu);
    t.Add(odd);
    truth->push_back(t);
    // A second truth record without particles, so a record with three and one with none are both
    // covered.
    simb::MCTruth cosmic;
    cosmic.SetOrigin(simb::Origin_t(2));
    truth->push_back(cosmic);
    ev.put("generator", "", "Sim", std::move(truth));
    auto hough = std::make_unique<std::vector<rb::HoughResult>>();
    // One peak in the x view and two in the y view, so that swapped views would change the text.
    hough->emplace_back(geo::kX, 0, 500, 0, 0);
    hough->back().fPeak.emplace_back(10, 1.25, 5, 1, 1, 1);
    hough->emplace_back(geo::kY, 0, 500, 0, 0);
    hough->back().fPeak.emplace_back(20, 0, 5, 1, 1, 1);
    hough->back().fPeak.emplace_back(30, 0.5, 5, 1, 1, 1);
    ev.put("hough", "", "Reco", std::move(hough));
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    vertices->emplace_back(1.5, -2, 300, 218000);
    ev.put("vertex", "", "Reco", std::move(vertices));
  }
  // googletest allows one capture of standard output at a time, so each way out of this function
  // has to end it.
  testing::internal::CaptureStdout();
  try {
    job.run();
  } catch (...) {
    // Ends the capture before passing the exception on; otherwise the next case could not start
    // its own.
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

// A file that can't be opened yields an empty string, so the comparison fails and shows the whole
// report.
std::string Golden(const std::string& name)
{
  std::ifstream in(std::string(EVTSUM_GOLDEN_DIR) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The report alone: the text from the begin banner to the end banner's trailing lines.
std::string Report(const std::string& out)
{
  // Output before the begin banner and after the end banner comes from the framework or services
  // and may vary; the search skips it.
  const auto b = out.find("\n\n||==================== Begin");
  const std::string end = "||===================== End EventSummary output =====================||\n\n\n";
  const auto e = out.find(end);
  // With a banner missing, the whole output comes back under a marker, so the failed comparison
  // shows what was printed instead.
  if (b == std::string::npos || e == std::string::npos) return "(no report)\n" + out;
  // The end position is the start of the end banner plus its length, so the three closing newlines
  // belong to the golden text.
  return out.substr(b, e + end.size() - b);
}

const std::string kAll = "BasicInfoPrint: 1 HitCountPrint: 1 SpillPrint: 1 MCPrint: 1 RecoPrint: 1 ExtraRecoPrint: 1";
const std::string kNone = "BasicInfoPrint: 0 HitCountPrint: 0 SpillPrint: 0 MCPrint: 0 RecoPrint: 0 ExtraRecoPrint: 0";

TEST(EventSummary, GoldenReports)
{
  struct Case {
    const char* golden;
    std::string switches;
    Planted planted;
  };
  // Empty braces take the defaults of Planted. {false, 1} drops the optional products and sets
  // trigger type 1; 250 stands in for a type without a name, and -1 for no trigger at all.
  const std::vector<Case> cases = {
    {"all.txt", kAll, {}},
    {"none.txt", kNone, {}},
    {"absent.txt", kAll, {false, 1}},
    {"unnamed_trigger.txt", "BasicInfoPrint: 1 HitCountPrint: 1 SpillPrint: 0 MCPrint: 0 RecoPrint: 0 ExtraRecoPrint: 0",
     {false, 250}},
    {"no_trigger.txt", "BasicInfoPrint: 1 HitCountPrint: 1 SpillPrint: 0 MCPrint: 0 RecoPrint: 0 ExtraRecoPrint: 0",
     {false, -1}},
  };
  for (const Case& c : cases) {
    const std::string report = Report(RunSummary(c.switches, c.planted));
    // EXPECT, not ASSERT, so one differing report doesn't hide the cases after it.
    EXPECT_EQ(report, Golden(c.golden)) << c.golden;
    // With the variable set, the new text replaces the golden file after the comparison, so that
    // run still fails on a change and the next one passes.
    if (std::getenv("EVTSUM_WRITE_GOLDEN"))
      std::ofstream(std::string(EVTSUM_GOLDEN_DIR) + "/" + c.golden) << report;
  }
}

// Gives the first switch and leaves out HitCountPrint; the exception text has to name that key.
TEST(EventSummary, MissingRequiredKeyIsNamed)
{
  try {
    // Building the job is inside the try as well, since the exception may come from there or from
    // run().
    art::test::TestJob job(R"(process_name: T
physics: { analyzers: { sum: { module_type: EventSummary BasicInfoPrint: 1 } } e: [sum] })");
    job.run();
    // Reached only when nothing was thrown, which would mean the missing key went unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("HitCountPrint"), std::string::npos) << e.what();
  }
}

}  // namespace
