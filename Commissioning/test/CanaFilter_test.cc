// The commissioning track filter on planted candidate records: each cut at its bound, the
// trigger sources' time windows, an empty collection, an unknown source ending the event.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Commissioning/StartupRecords.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"

namespace {
// The framework creates the recording module, so the test has no handle on it; the event numbers
// come back through this global instead.
std::vector<unsigned> gPassed;
}

namespace canatest {
// Sits on the end path with SelectEvents set to the filter's path p, so analyze is called just for
// events the filter accepted.
class RecordPassed : public art::EDAnalyzer {
public:
  explicit RecordPassed(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override { gPassed.push_back(e.event()); }
};
}  // namespace canatest
DEFINE_ART_MODULE(canatest::RecordPassed)

namespace {

// A record inside every cut RunFilter configures. The mean time is the middle of the source's
// window: 50 in 0 to 100, 150 in 100 to 200, 250 in 200 to 300. Both plane spans are 20, above the
// cuts of 10 and 12. Tests then spoil one field at a time.
comi::CanaNt Good(int source = 0)
{
  comi::CanaNt r;
  r.trgsrc = source;
  r.tave = source == 0 ? 50 : source == 1 ? 150 : 250;
  r.nhitx = r.nhity = 10;
  r.plane1x = 1, r.plane2x = 21, r.plane1y = 2, r.plane2y = 22;
  r.x1 = 0, r.y1 = 0, r.z1 = 100;
  return r;
}

// Gives each inner vector its own event, numbered from 1 in order, and returns the numbers of
// those that passed. Element i of the input is therefore event i + 1.
std::vector<unsigned> RunFilter(const std::vector<std::vector<comi::CanaNt>>& events)
{
  art::test::TestJob job(R"(process_name: T
physics: { filters: { cana: { module_type: CanaFilter T1CutTarn: 0 T2CutTarn: 100 T1CutVell: 100 T2CutVell: 200
                              T1CutCAL: 200 T2CutCAL: 300 NhitXcut: 5 NhitYcut: 6 NplaneX: 10 NplaneY: 12
                              Xlo: -100 Xhi: 100 Yhi: 150 Zlo: 10 Zhi: 800 CanaLabel: "planted" } }
           p: [cana] analyzers: { rec: { module_type: RecordPassed SelectEvents: [p] } } e: [rec] })");
  unsigned n = 0;
  for (const auto& records : events)
    job.addEvent({1, 1, ++n}).put("planted", "", "Cana", std::make_unique<std::vector<comi::CanaNt>>(records));
  // The global outlives a job, so without this the events passed in an earlier test would be
  // counted again.
  gPassed.clear();
  job.run();
  return gPassed;
}

TEST(CanaFilter, CutsAtTheirBounds)
{
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(comi::CanaNt&);
    bool pass;
  };
  // Spans count as the difference of the two planes: moving plane2x to 11 gives 11 - 1 = 10, just
  // at NplaneX, while plane2y at 13 gives 13 - 2 = 11, one short of NplaneY.
  const std::vector<Case> cases = {
      {"good", [](comi::CanaNt&) {}, true},
      {"tave at T1", [](comi::CanaNt& r) { r.tave = 0; }, true},
      {"tave at T2", [](comi::CanaNt& r) { r.tave = 100; }, true},
      {"tave past T2", [](comi::CanaNt& r) { r.tave = 100.5f; }, false},
      {"source 1 window", [](comi::CanaNt& r) { r.trgsrc = 1; }, false},  // tave 50 outside 100..200
      {"nhitx below", [](comi::CanaNt& r) { r.nhitx = 4; }, false},
      {"nhity at cut", [](comi::CanaNt& r) { r.nhity = 6; }, true},
      {"x span at cut", [](comi::CanaNt& r) { r.plane2x = 11; }, true},
      {"x span reversed", [](comi::CanaNt& r) { r.plane1x = 21, r.plane2x = 1; }, true},
      {"y span below", [](comi::CanaNt& r) { r.plane2y = 13; }, false},
      {"x1 below", [](comi::CanaNt& r) { r.x1 = -101; }, false},
      {"y1 above", [](comi::CanaNt& r) { r.y1 = 151; }, false},
      {"y1 far below", [](comi::CanaNt& r) { r.y1 = -9999; }, true},  // no lower y cut
      {"z1 at Zhi", [](comi::CanaNt& r) { r.z1 = 800; }, true},
  };
  std::vector<std::vector<comi::CanaNt>> events;
  for (const Case& c : cases) {
    comi::CanaNt r = Good();
    c.change(r);
    events.push_back({r});
  }
  const std::vector<unsigned> passed = RunFilter(events);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(std::find(passed.begin(), passed.end(), i + 1) != passed.end(), cases[i].pass) << cases[i].what;
}

// One good record is enough, wherever it stands: event 3 passes on its second record. An unknown
// source overrides that: event 2 is rejected although its first record is good. The job still goes
// on to event 4.
TEST(CanaFilter, EmptyEventsAndUnknownSources)
{
  comi::CanaNt bad = Good();
  bad.trgsrc = 3;
  comi::CanaNt failing = Good();
  failing.nhitx = 0;
  // Capture has to begin before the job runs, since the message about the unknown source is
  // written during it.
  testing::internal::CaptureStderr();
  const std::vector<unsigned> passed = RunFilter({{}, {Good(), bad}, {failing, Good(2)}, {Good(1)}});
  // Ends the capture before the checks, so their own failure output reaches the real stderr.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(passed, (std::vector<unsigned>{3, 4}));
  EXPECT_NE(err.find("CanaFilter_module.cc:"), std::string::npos) << err;
  EXPECT_NE(err.find(" Unknown trigger source id=3"), std::string::npos) << err;
}

}  // namespace
