// The event loop: order of calls, paths and SelectEvents, filters, and the scheduler's
// exception actions.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <gtest/gtest.h>

namespace arttest {
  /// Records the transitions it sees and what modules tell it.
  class Recorder {
  public:
    Recorder(fhicl::ParameterSet const&, art::ActivityRegistry& reg)
    {
      reg.sPreBeginRun.watch(this, &Recorder::preBeginRun);
      reg.sPostBeginRun.watch(this, &Recorder::postBeginRun);
      reg.sPreProcessEvent.watch(this, &Recorder::preEvent);
      reg.sPostProcessEvent.watch(this, &Recorder::postEvent);
    }
    ~Recorder() { log().push_back("~Recorder"); }
    void preBeginRun(art::Run const& r)
    {
      art::Handle<int> h;
      log().push_back("preBeginRun" + std::string(r.getByLabel("gen", h) ? " sees run product" : ""));
    }
    void postBeginRun(art::Run const&) { log().push_back("postBeginRun"); }
    void preEvent(art::Event const& e)
    {
      std::vector<art::Handle<std::vector<int>>> all;
      e.getManyByType(all);
      log().push_back("preEvent products=" + std::to_string(all.size()));
    }
    void postEvent(art::Event const&) { log().push_back("postEvent"); }
    static std::vector<std::string>& log()
    {
      static std::vector<std::string> l;
      return l;
    }
  };

  /// Records every hook in the Recorder; "fail" makes filter() return false on odd events;
  /// "throwOn"/"category" throw in produce.
  class Step : public art::EDFilter {
  public:
    explicit Step(fhicl::ParameterSet const& ps)
      : fName(ps.get<std::string>("module_label"))
      , fRejectOdd(ps.get<bool>("rejectOdd", false))
      , fThrowOn(ps.get<unsigned>("throwOn", 0))
      , fCategory(ps.get<std::string>("category", "Step"))
    {
      produces<std::vector<int>>();
      note("construct");
    }
    ~Step() override { note("destruct"); }
    void beginJob() override { note("beginJob"); }
    void endJob() override { note("endJob"); }
    void respondToOpenInputFile(art::FileBlock const&) override { note("openFile"); }
    bool beginRun(art::Run&) override
    {
      note("beginRun");
      return true;
    }
    bool endRun(art::Run&) override
    {
      note("endRun");
      return true;
    }
    bool beginSubRun(art::SubRun&) override
    {
      note("beginSubRun");
      return true;
    }
    bool endSubRun(art::SubRun&) override
    {
      note("endSubRun");
      return true;
    }
    bool filter(art::Event& e) override
    {
      note("event " + std::to_string(e.event()));
      if (e.event() == fThrowOn)
        throw cet::exception(fCategory) << "thrown by " << fName << '\n';
      e.put(std::make_unique<std::vector<int>>(1, static_cast<int>(e.event())));
      return !(fRejectOdd && e.event() % 2);
    }

  private:
    void note(std::string const& what) { Recorder::log().push_back(fName + " " + what); }
    std::string fName;
    bool fRejectOdd;
    unsigned fThrowOn;
    std::string fCategory;
  };

  /// Counts the events it sees and records them.
  class Counter : public art::EDAnalyzer {
  public:
    explicit Counter(fhicl::ParameterSet const& ps) : fName(ps.get<std::string>("module_label")) {}
    void analyze(art::Event const& e) override
    {
      art::Handle<std::vector<int>> h;
      bool const found = e.getByLabel("flt", h);
      Recorder::log().push_back(fName + " sees " + std::to_string(e.event()) + (found ? " with flt" : ""));
    }

  private:
    std::string fName;
  };
} // namespace arttest

DECLARE_ART_SERVICE(arttest::Recorder, LEGACY)
DEFINE_ART_SERVICE(arttest::Recorder)
DEFINE_ART_MODULE(arttest::Step)
DEFINE_ART_MODULE(arttest::Counter)

namespace {
  std::vector<std::string>
  runJob(std::string const& config, int events, bool runProduct = false)
  {
    arttest::Recorder::log().clear();
    {
      art::test::TestJob job(config);
      for (int i = 1; i <= events; ++i)
        job.addEvent({1, 1, static_cast<art::EventNumber_t>(i)});
      if (runProduct)
        job.runProducts(1).put("gen", "", "Input", std::make_unique<int>(3));
      job.run();
    } // modules and services are destroyed with the job
    return arttest::Recorder::log();
  }
} // namespace

TEST(Schedule, OrderOfCalls)
{
  auto const log = runJob("process_name: T services: { Recorder: {} }"
                          " physics: { filters: { a: { module_type: Step } b: { module_type: Step } } t: [a, b] }",
                          1, true);
  std::vector<std::string> const expected{
    "a construct", "b construct", "a beginJob", "b beginJob",
    "preBeginRun sees run product", "a beginRun", "b beginRun", "postBeginRun",
    "a beginSubRun", "b beginSubRun",
    "preEvent products=0", "a event 1", "b event 1", "postEvent",
    "a endSubRun", "b endSubRun", "a endRun", "b endRun",
    "a endJob", "b endJob", "b destruct", "a destruct", "~Recorder"};
  EXPECT_EQ(log, expected);
}

TEST(Schedule, PathsFiltersAndSelectEvents)
{
  auto const log = runJob(R"(process_name: T services: { Recorder: {} }
    physics: {
      filters: { flt: { module_type: Step rejectOdd: true } }
      analyzers: { sel: { module_type: Counter SelectEvents: [p1] }
                   notsel: { module_type: Counter SelectEvents: { SelectEvents: ["!p1"] } }
                   every: { module_type: Counter } }
      p1: [flt]  p2: [flt]
      e1: [sel, notsel, every]
    })",
                          3);
  auto count = [&](std::string const& s) { return std::count(log.begin(), log.end(), s); };
  EXPECT_EQ(count("flt event 1"), 1); // on two paths, runs once
  EXPECT_EQ(count("sel sees 2 with flt"), 1);
  EXPECT_EQ(count("sel sees 1 with flt") + count("sel sees 3 with flt"), 0);
  EXPECT_EQ(count("notsel sees 1 with flt") + count("notsel sees 3 with flt"), 2); // products kept on false
  EXPECT_EQ(count("every sees 1 with flt") + count("every sees 2 with flt") + count("every sees 3 with flt"), 3);
}

TEST(Schedule, ExceptionActions)
{
  struct Case {
    char const* scheduler;
    bool jobFails;
    int everySees; // events the unselected analyzer sees
    char const* after; // does module b run on the throwing event?
  } const cases[] = {
    {"", true, 1, ""},
    {"SkipEvent: [\"Oops\"]", false, 2, ""},
    {"FailPath: [\"Oops\"]", false, 3, ""},
    {"IgnoreCompletely: [\"Oops\"]", false, 3, "b event 2"},
    {"Rethrow: [\"Oops\"]", true, 1, ""},
  };
  for (auto const& c : cases) {
    std::string const config = std::string("process_name: T services: { Recorder: {} scheduler: {") + c.scheduler +
                               "} } physics: { filters: { a: { module_type: Step throwOn: 2 category: Oops }"
                               " b: { module_type: Step } } analyzers: { every: { module_type: Counter } }"
                               " t: [a, b] e: [every] }";
    std::vector<std::string> log;
    bool failed = false;
    try {
      log = runJob(config, 3);
    }
    catch (cet::exception const& e) {
      failed = true;
      log = arttest::Recorder::log();
      EXPECT_EQ(e.category(), "Oops");
      EXPECT_NE(std::string(e.what()).find("Step/a run: 1 subRun: 1 event: 2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(failed, c.jobFails) << c.scheduler;
    int sees = 0;
    for (auto const& l : log)
      sees += l.rfind("every sees", 0) == 0;
    EXPECT_EQ(sees, c.everySees) << c.scheduler;
    if (*c.after) {
      EXPECT_NE(std::find(log.begin(), log.end(), c.after), log.end()) << c.scheduler;
    }
    else {
      EXPECT_EQ(std::find(log.begin(), log.end(), "b event 2"), log.end()) << c.scheduler;
    }
  }
}

TEST(Schedule, ConfigurationErrorsBeforeBeginJob)
{
  struct Case {
    char const* what;
    char const* config;
    char const* message;
  } const cases[] = {
    {"unknown module type", "process_name: T physics: { producers: { x: { module_type: Nope } } t: [x] }",
     "Unknown module type \"Nope\""},
    {"label not configured", "process_name: T physics: { t: [ghost] }", "\"ghost\""},
    {"kind mismatch", "process_name: T physics: { producers: { x: { module_type: Counter } } t: [x] }",
     "is a analyzer"},
    {"mixed path", "process_name: T physics: { filters: { f: { module_type: Step } } analyzers: { c: { module_type: Counter } } p: [f, c] }",
     "mixes"},
    {"unknown SelectEvents path", "process_name: T physics: { analyzers: { c: { module_type: Counter SelectEvents: [nope] } } e: [c] }",
     "not a trigger path"},
    {"unknown service", "process_name: T services: { Nope: {} }", "Unknown service type \"Nope\""},
    {"type name that is a path", "process_name: T physics: { producers: { x: { module_type: \"../../tmp/x\" } } t: [x] }",
     "Invalid module type"},
  };
  for (auto const& c : cases) {
    arttest::Recorder::log().clear();
    try {
      runJob(c.config, 1);
      ADD_FAILURE() << c.what << ": no exception";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), art::errors::Configuration) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << '\n' << e.what();
    }
    for (auto const& l : arttest::Recorder::log())
      EXPECT_EQ(l.find("beginJob"), std::string::npos) << c.what;
  }
}

namespace arttest {
  class Chatty : public art::EDAnalyzer {
  public:
    explicit Chatty(fhicl::ParameterSet const&) {}
    void analyze(art::Event const& e) override { LOG_DEBUG("Chatty") << "event " << e.event(); }
  };
} // namespace arttest
DEFINE_ART_MODULE(arttest::Chatty)

TEST(Logging, DebugMessagesFollowDebugModules)
{
  struct Case {
    char const* message;
    std::size_t expected;
  } const cases[] = {{"", 0}, {"message: { debugModules: [\"*\"] }", 2}, {"message: { debugModules: [\"c\"] }", 2},
                     {"message: { debugModules: [\"other\"] }", 0}};
  for (auto const& c : cases) {
    mf::MessageCapture capture(mf::ELdebug);
    art::test::TestJob job(std::string("process_name: T services: { ") + c.message +
                           " } physics: { analyzers: { c: { module_type: Chatty } } e: [c] }");
    job.addEvent({1, 1, 1});
    job.addEvent({1, 1, 2});
    job.run();
    std::size_t n = 0;
    for (auto const& m : capture.messages())
      n += m.category == "Chatty";
    EXPECT_EQ(n, c.expected) << c.message;
    if (n) {
      EXPECT_EQ(capture.messages().front().module, "c");
    }
  }
  mf::StartMessageFacility(fhicl::ParameterSet{});
}
