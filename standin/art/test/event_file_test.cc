// Event files read back by RootInput: runs and subruns without events, a service steering the
// source between events, the keep/drop commands of RootOutput, and products read on first
// access.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/ProductSelectorRules.h"
#include "art/Framework/IO/Root/FileLayout.h"
#include "art/Framework/IO/Root/RootInput.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/Ptr.h"

#include "RootIO/Codec.h"
#include "TFile.h"
#include "TObjString.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <variant>

namespace arttest {
  std::vector<std::string>&
  hookLog()
  {
    static std::vector<std::string> log;
    return log;
  }

  std::string
  idText(art::EventID const& id)
  {
    return std::to_string(id.run()) + "." + std::to_string(id.subRun()) + "." + std::to_string(id.event());
  }

  /// Puts {10 * run + event} per event, run * 100 + subrun per subrun and the run number per
  /// run (in the end hooks), so a reader can tell every entry by its products.
  class Stamp : public art::EDProducer {
  public:
    explicit Stamp(fhicl::ParameterSet const&)
    {
      produces<std::vector<int>>();
      produces<int, art::InSubRun>();
      produces<int, art::InRun>();
    }
    void produce(art::Event& e) override
    {
      e.put(std::make_unique<std::vector<int>>(1, static_cast<int>(10 * e.run() + e.event())));
    }
    void endSubRun(art::SubRun& s) override { s.put(std::make_unique<int>(static_cast<int>(100 * s.run() + s.subRun()))); }
    void endRun(art::Run& r) override { r.put(std::make_unique<int>(static_cast<int>(r.run()))); }
  };

  /// Puts a vector of one Ptr to element 0 of the product of `target`.
  class Pointer : public art::EDProducer {
  public:
    explicit Pointer(fhicl::ParameterSet const& ps) : fTarget(ps.get<std::string>("target"))
    {
      produces<std::vector<art::Ptr<int>>>();
    }
    void produce(art::Event& e) override
    {
      auto h = e.getValidHandle<std::vector<int>>(fTarget);
      e.put(std::make_unique<std::vector<art::Ptr<int>>>(1, art::Ptr<int>(h, 0)));
    }

  private:
    std::string fTarget;
  };

  /// Rejects every event of run `run` (and of subrun `subRun` when it is not 0).
  class Veto : public art::EDFilter {
  public:
    explicit Veto(fhicl::ParameterSet const& ps)
      : fRun(ps.get<unsigned>("run")), fSubRun(ps.get<unsigned>("subRun", 0))
    {}
    bool filter(art::Event& e) override { return !(e.run() == fRun && (fSubRun == 0 || e.subRun() == fSubRun)); }

  private:
    unsigned fRun, fSubRun;
  };

  /// Logs every hook with the IDs (and file names); the end hooks with Stamp's run/subrun
  /// product ("-": none).
  class HookRecorder : public art::EDAnalyzer {
  public:
    explicit HookRecorder(fhicl::ParameterSet const&) {}
    void respondToOpenInputFile(art::FileBlock const& fb) override { hookLog().push_back("open " + fb.fileName()); }
    void beginRun(art::Run const& r) override { hookLog().push_back("br " + std::to_string(r.run())); }
    void endRun(art::Run const& r) override { hookLog().push_back("er " + std::to_string(r.run()) + " " + stamp(r)); }
    void beginSubRun(art::SubRun const& s) override
    {
      hookLog().push_back("bsr " + std::to_string(s.run()) + "." + std::to_string(s.subRun()));
    }
    void endSubRun(art::SubRun const& s) override
    {
      hookLog().push_back("esr " + std::to_string(s.run()) + "." + std::to_string(s.subRun()) + " " + stamp(s));
    }
    void analyze(art::Event const& e) override { hookLog().push_back("ev " + idText(e.id())); }

  private:
    template <class P>
    static std::string
    stamp(P const& p)
    {
      art::Handle<int> h;
      return p.getByLabel("stamp", h) ? std::to_string(*h) : "-";
    }
  };

  /// One step of the navigation script: a relative move or a go-to.
  struct Move {
    std::variant<int, art::EventID> where;
    bool exact = true;
  };

  /// The event display's part: holds the job's source and, after each event, reads the event
  /// and moves the source as the script says.
  class Navigator {
  public:
    Navigator(fhicl::ParameterSet const&, art::ActivityRegistry& reg)
    {
      reg.sPostBeginJobWorkers.watch(this, &Navigator::onBeginJob);
      reg.watchPostProcessEvent(this, &Navigator::onEvent);
    }
    static std::vector<Move>& script()
    {
      static std::vector<Move> s;
      return s;
    }

  private:
    void
    onBeginJob(art::InputSource* source, std::vector<art::Worker*> const& workers)
    {
      fInput = dynamic_cast<art::RootInput*>(source);
      hookLog().push_back("workers " + std::to_string(workers.size()) + (fInput ? " RootInput" : " other source"));
    }
    void
    onEvent(art::Event const& e)
    {
      art::Handle<std::vector<int>> h;
      hookLog().push_back("post " + idText(e.id()) + " " + (e.getByLabel("stamp", h) ? std::to_string(h->front()) : "-"));
      if (!fInput || fNext >= script().size())
        return;
      Move const& m = script()[fNext++];
      bool const ok = std::holds_alternative<int>(m.where)
                        ? fInput->seekToEvent(std::get<int>(m.where))
                        : fInput->seekToEvent(std::get<art::EventID>(m.where), m.exact);
      hookLog().push_back(ok ? "seek ok" : "seek failed");
    }
    art::RootInput* fInput = nullptr;
    std::size_t fNext = 0;
  };

  /// Several event products of which a reader may take a few: vector<int> "a" and "b", a
  /// vector<float>, Ptrs into "a", Assns from "a" to the floats, and vector<int> "unput", declared
  /// but never put. Values depend on the event number, so events tell apart.
  class Several : public art::EDProducer {
  public:
    explicit Several(fhicl::ParameterSet const& ps) : fSize(ps.get<std::size_t>("size", 3))
    {
      produces<std::vector<int>>("a");
      produces<std::vector<int>>("b");
      produces<std::vector<float>>();
      produces<std::vector<art::Ptr<int>>>("ptrs");
      produces<art::Assns<int, float>>();
      produces<std::vector<int>>("unput");
    }
    void
    produce(art::Event& e) override
    {
      int const n = static_cast<int>(e.event());
      auto a = std::make_unique<std::vector<int>>();
      auto b = std::make_unique<std::vector<int>>();
      auto f = std::make_unique<std::vector<float>>();
      for (std::size_t k = 0; k < fSize; ++k) {
        // Scrambled values (the big case does not compress), fixed by the event and the index.
        int const v = static_cast<int>((k * 2654435761u) ^ (static_cast<unsigned>(n) * 40503u));
        a->push_back(k < 3 ? 10 * n + static_cast<int>(k) : v);
        b->push_back(-v);
        f->push_back(0.5f * static_cast<float>(k + 1) + static_cast<float>(n));
      }
      auto const aID = getProductID<std::vector<int>>(e, "a");
      auto const fID = getProductID<std::vector<float>>(e);
      auto ptrs = std::make_unique<std::vector<art::Ptr<int>>>();
      auto assns = std::make_unique<art::Assns<int, float>>();
      for (std::size_t k = 0; k < 3 && k < fSize; ++k) {
        ptrs->emplace_back(aID, 2 - k, e.productGetter(aID));
        assns->addSingle(art::Ptr<int>(aID, k, e.productGetter(aID)), art::Ptr<float>(fID, 2 - k, e.productGetter(fID)));
      }
      e.put(std::move(a), "a");
      e.put(std::move(b), "b");
      e.put(std::move(f));
      e.put(std::move(ptrs), "ptrs");
      e.put(std::move(assns));
    }

  private:
    std::size_t fSize;
  };

  /// Takes what `action` says of Several's products and logs what it found.
  class Probe : public art::EDAnalyzer {
  public:
    explicit Probe(fhicl::ParameterSet const& ps) : fAction(ps.get<std::string>("action")) {}
    void
    analyze(art::Event const& e) override
    {
      std::string out = fAction;
      auto ints = [&](char const* instance) {
        art::Handle<std::vector<int>> h;
        if (!e.getByLabel("several", instance, h))
          return std::string(" ") + instance + ":-";
        return std::string(" ") + instance + ":" + std::to_string(h->front());
      };
      if (fAction == "one")
        out += ints("a");
      else if (fAction == "twice")
        out += ints("a") + ints("a") + " " + std::to_string(e.getValidHandle<std::vector<int>>({"several", "a"})->back());
      else if (fAction == "unput")
        out += ints("unput");
      else if (fAction == "many") {
        std::vector<art::Handle<std::vector<int>>> hs;
        e.getManyByType(hs);
        for (auto const& h : hs)
          out += " " + h.provenance()->productInstanceName() + ":" + std::to_string(h->front());
      }
      else if (fAction == "ptr") {
        for (auto const& p : *e.getValidHandle<std::vector<art::Ptr<int>>>({"several", "ptrs"}))
          out += " " + std::to_string(*p);
      }
      else if (fAction == "find") {
        art::FindManyP<float> const partners(e.getValidHandle<std::vector<int>>({"several", "a"}), e, "several");
        for (std::size_t i = 0; i < partners.size(); ++i)
          for (auto const& p : partners.at(i))
            out += " " + std::to_string(*p);
      }
      else if (fAction == "dump") {
        out += ints("a") + ints("b") + ints("unput");
        for (float v : *e.getValidHandle<std::vector<float>>("several"))
          out += " " + std::to_string(v);
        for (auto const& p : *e.getValidHandle<std::vector<art::Ptr<int>>>({"several", "ptrs"}))
          out += " " + std::to_string(*p);
        for (auto const& [l, r] : *e.getValidHandle<art::Assns<int, float>>("several"))
          out += " " + std::to_string(*l) + "-" + std::to_string(*r);
      }
      hookLog().push_back(out);
    }

  private:
    std::string fAction;
  };

  /// Logs after each event how many product entries the source read for it.
  class ReadCounter {
  public:
    ReadCounter(fhicl::ParameterSet const&, art::ActivityRegistry& reg)
    {
      reg.sPostBeginJobWorkers.watch(this, &ReadCounter::onBeginJob);
      reg.watchPostProcessEvent(this, &ReadCounter::onEvent);
    }

  private:
    void onBeginJob(art::InputSource* source, std::vector<art::Worker*> const&) { fInput = dynamic_cast<art::RootInput*>(source); }
    void
    onEvent(art::Event const&)
    {
      std::size_t const now = fInput ? fInput->productsRead() : 0;
      hookLog().push_back("reads " + std::to_string(now - fBefore));
      fBefore = now;
    }
    art::RootInput* fInput = nullptr;
    std::size_t fBefore = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::Several)
DEFINE_ART_MODULE(arttest::Probe)
DECLARE_ART_SERVICE(arttest::ReadCounter, LEGACY)
DEFINE_ART_SERVICE(arttest::ReadCounter)
DEFINE_ART_MODULE(arttest::Stamp)
DEFINE_ART_MODULE(arttest::Pointer)
DEFINE_ART_MODULE(arttest::Veto)
DEFINE_ART_MODULE(arttest::HookRecorder)
DECLARE_ART_SERVICE(arttest::Navigator, LEGACY)
DEFINE_ART_SERVICE(arttest::Navigator)

namespace {
  /// Writes `file` from EmptyEvent (`source` keys) through the modules of `physics` (Stamp as
  /// "stamp" and Pointer as "pointer" are configured; `physics` adds filters and the path).
  void
  writeFile(std::string const& file, std::string const& source, std::string const& physics = "p1: [stamp]",
            std::string const& output = "")
  {
    art::test::TestJob job("process_name: W source: { module_type: EmptyEvent " + source +
                           " } physics: { producers: { stamp: { module_type: Stamp } pointer: { module_type: Pointer "
                           "target: stamp } } " + physics + " } outputs: { out: { module_type: RootOutput fileName: \"" +
                           file + "\" " + output + " } }");
    job.run();
  }

  /// Reads `files` (names separated by "\", \"") with HookRecorder (and a RootOutput writing `copy` when given).
  void
  readFile(std::string const& files, std::string const& services = "", std::string const& copy = "",
           std::string const& process = "R")
  {
    arttest::hookLog().clear();
    std::string const output =
      copy.empty() ? "" : "outputs: { out: { module_type: RootOutput fileName: \"" + copy + "\" } }";
    art::test::TestJob job("process_name: " + process + " services: { " + services + " } source: { module_type: RootInput fileNames: [\"" +
                           files + "\"] } physics: { analyzers: { rec: { module_type: HookRecorder } } e1: [rec" +
                           (copy.empty() ? "" : ", out") + "] } " + output);
    job.run();
  }

  std::vector<unsigned>
  subRunsOf(std::string const& file)
  {
    TFile f(file.c_str(), "READ");
    auto* t = f.Get<TTree>("SubRuns");
    std::vector<unsigned> out;
    if (!t)
      return out;
    unsigned subRun = 0;
    t->SetBranchAddress("subRun", &subRun);
    for (long i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      out.push_back(subRun);
    }
    return out;
  }

  using Log = std::vector<std::string>;

  // ---------------------------------------------------------------- runs and subruns without events

  struct EmptyCase {
    char const* name;
    char const* source;
    char const* veto;
    Log hooks;
    std::vector<unsigned> copiedSubRuns;
  };

  class EventLess : public testing::TestWithParam<EmptyCase> {};

  TEST_P(EventLess, AreBegunEndedAndCopied)
  {
    auto const& c = GetParam();
    std::string const file = std::string("empty_") + c.name + ".root";
    writeFile(file, c.source, std::string("filters: { veto: { module_type: Veto ") + c.veto + " } } p1: [stamp, veto]",
              "SelectEvents: [p1]");
    std::string const copy = std::string("empty_") + c.name + "_copy.root";
    readFile(file, "", copy);
    Log expected{"open " + file};
    expected.insert(expected.end(), c.hooks.begin(), c.hooks.end());
    EXPECT_EQ(arttest::hookLog(), expected);
    EXPECT_EQ(subRunsOf(copy), c.copiedSubRuns);
    // The copy holds the event-less entries with their products: reading it gives the same.
    readFile(copy, "", "", "C");
    expected.front() = "open " + copy;
    EXPECT_EQ(arttest::hookLog(), expected);
  }

  INSTANTIATE_TEST_SUITE_P(
    Files, EventLess,
    testing::Values(
      EmptyCase{"subrun", "maxEvents: 6 numberEventsInSubRun: 2", "run: 1 subRun: 2",
                {"br 1", "bsr 1.1", "ev 1.1.1", "ev 1.1.2", "esr 1.1 101", "bsr 1.2", "esr 1.2 102", "bsr 1.3",
                 "ev 1.3.5", "ev 1.3.6", "esr 1.3 103", "er 1 1"},
                {1, 2, 3}},
      EmptyCase{"run", "maxEvents: 6 numberEventsInRun: 2", "run: 2",
                {"br 1", "bsr 1.1", "ev 1.1.1", "ev 1.1.2", "esr 1.1 101", "er 1 1", "br 2", "bsr 2.1", "esr 2.1 201",
                 "er 2 2", "br 3", "bsr 3.1", "ev 3.1.1", "ev 3.1.2", "esr 3.1 301", "er 3 3"},
                {1, 1, 1}},
      EmptyCase{"last", "maxEvents: 4 numberEventsInSubRun: 2", "run: 1 subRun: 2",
                {"br 1", "bsr 1.1", "ev 1.1.1", "ev 1.1.2", "esr 1.1 101", "bsr 1.2", "esr 1.2 102", "er 1 1"},
                {1, 2}}),
    [](auto const& info) { return std::string(info.param.name); });

  // ---------------------------------------------------------------- source navigation

  TEST(Navigation, ServiceSteersTheSourceAcrossRuns)
  {
    // Run 1 holds events 1-3, run 2 events 1-2; Stamp's event product is 10 * run + event.
    writeFile("navigation.root", "maxEvents: 5 numberEventsInRun: 3");
    using art::EventID;
    arttest::Navigator::script() = {
      {+1},                      // after 1.1.1: on to the next
      {-1},                      // after 1.1.2: the previous again
      {0},                       // after 1.1.1: reload
      {EventID(2, 1, 2)},        // into the next run
      {EventID(1, 1, 3)},        // back into the first run
      {EventID(5, 1, 1)},        // missing: go on as before
      {EventID(1, 2, 0), false}, // at or after: the first event of run 2
      {-1},                      // back across the run boundary
      {+5},                      // beyond the file: go on as before
      {EventID(9, 1, 1), false}, // nothing at or after
    };
    readFile("navigation.root", "Navigator: {}");
    Log const expected{
      "workers 1 RootInput", "open navigation.root",
      "br 1", "bsr 1.1", "ev 1.1.1", "post 1.1.1 11", "seek ok",
      "ev 1.1.2", "post 1.1.2 12", "seek ok",
      "ev 1.1.1", "post 1.1.1 11", "seek ok",
      "ev 1.1.1", "post 1.1.1 11", "seek ok",
      "esr 1.1 101", "er 1 1", "br 2", "bsr 2.1", "ev 2.1.2", "post 2.1.2 22", "seek ok",
      "esr 2.1 201", "er 2 2", "br 1", "bsr 1.1", "ev 1.1.3", "post 1.1.3 13", "seek failed",
      "esr 1.1 101", "er 1 1", "br 2", "bsr 2.1", "ev 2.1.1", "post 2.1.1 21", "seek ok",
      "ev 2.1.1", "post 2.1.1 21", "seek ok",
      "esr 2.1 201", "er 2 2", "br 1", "bsr 1.1", "ev 1.1.3", "post 1.1.3 13", "seek failed",
      "esr 1.1 101", "er 1 1", "br 2", "bsr 2.1", "ev 2.1.1", "post 2.1.1 21", "seek failed",
      "ev 2.1.2", "post 2.1.2 22",
      "esr 2.1 201", "er 2 2"};
    EXPECT_EQ(arttest::hookLog(), expected);
  }

  TEST(Navigation, SeeksOpenTheFileThatHoldsTheEvent)
  {
    writeFile("nav_a.root", "maxEvents: 3");             // run 1, events 1-3
    writeFile("nav_b.root", "maxEvents: 2 firstRun: 2"); // run 2, events 1-2
    using art::EventID;
    arttest::Navigator::script() = {
      {EventID(2, 1, 2)}, // after 1.1.1: into the second file
      {-1},               // after 2.1.2: within it
      {-1},               // after 2.1.1: back to the last event of the first file
      {+1},               // after 1.1.3: on to the first event of the second
      {+2},               // after 2.1.1: beyond the last file
      {EventID(3, 1, 1)}, // after 2.1.2: in no file
    };
    readFile("nav_a.root\", \"nav_b.root", "Navigator: {}");
    Log const expected{
      "workers 1 RootInput", "open nav_a.root",
      "br 1", "bsr 1.1", "ev 1.1.1", "post 1.1.1 11", "seek ok",
      "open nav_b.root", "esr 1.1 101", "er 1 1", "br 2", "bsr 2.1", "ev 2.1.2", "post 2.1.2 22", "seek ok",
      "ev 2.1.1", "post 2.1.1 21", "seek ok",
      "open nav_a.root", "esr 2.1 201", "er 2 2", "br 1", "bsr 1.1", "ev 1.1.3", "post 1.1.3 13", "seek ok",
      "open nav_b.root", "esr 1.1 101", "er 1 1", "br 2", "bsr 2.1", "ev 2.1.1", "post 2.1.1 21", "seek failed",
      "ev 2.1.2", "post 2.1.2 22", "seek failed",
      "esr 2.1 201", "er 2 2"};
    EXPECT_EQ(arttest::hookLog(), expected);
  }

  // ---------------------------------------------------------------- outputCommands

  struct SelectCase {
    std::vector<std::string> commands;
    char const* branch; // "friendly label instance process"
    bool kept;
  };

  class Select : public testing::TestWithParam<SelectCase> {};

  TEST_P(Select, LastMatchingCommandDecides)
  {
    auto const& c = GetParam();
    std::istringstream in(c.branch);
    std::string type, label, instance, process;
    in >> type >> label >> instance >> process;
    if (instance == "-")
      instance.clear();
    art::BranchDescription const bd(art::InEvent, type, "X", label, instance, process, nullptr);
    EXPECT_EQ(art::ProductSelectorRules(c.commands, "out").keeps(bd), c.kept) << c.branch;
  }

  INSTANTIATE_TEST_SUITE_P(
    Commands, Select,
    testing::Values(
      SelectCase{{"keep *"}, "ints prod - A", true},
      SelectCase{{}, "ints prod - A", false}, // nothing keeps it
      SelectCase{{"drop *"}, "ints prod - A", false},
      SelectCase{{"keep *", "drop *_prod_*_*"}, "ints prod - A", false},
      SelectCase{{"keep *", "drop *_prod_*_*"}, "ints prodx - A", true},
      SelectCase{{"drop *", "keep ints"}, "ints hit - B", true}, // missing fields are "*"
      SelectCase{{"drop *", "keep ints"}, "floats hit - B", false},
      SelectCase{{"keep *", "drop *_*__*"}, "ints hit - B", false}, // an empty field: the empty name
      SelectCase{{"keep *", "drop *_*__*"}, "ints hit raw B", true},
      SelectCase{{"keep *", "drop *_h?t_*_*"}, "ints hat - B", false},
      SelectCase{{"keep *", "drop *_h?t_*_*"}, "ints heat - B", true},
      SelectCase{{"drop *", "keep *_*_*_B"}, "ints hit - A", false},
      SelectCase{{"drop *", "keep *_*_*_B", "drop in*"}, "ints hit - B", false},
      SelectCase{{"drop *", "keep *s_c*l*r_*_*"}, "ints cellular - B", true},
      SelectCase{{"drop  *", "  keep   ints_hit "}, "ints hit - B", true})); // spaces around words

  TEST(Select, MalformedCommandIsAConfigurationErrorNamingIt)
  {
    for (std::string const bad : {"keepall *", "keep", "drop a b", "keep a_b_c_d_e", "*"}) {
      try {
        art::ProductSelectorRules({"keep *", bad}, "RootOutput out");
        ADD_FAILURE() << bad << " was accepted";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::Configuration) << bad;
        EXPECT_NE(std::string(e.what()).find('"' + bad + '"'), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("RootOutput out"), std::string::npos) << e.what();
      }
    }
  }

  TEST(Select, DroppedProductIsNotWrittenAndPtrsIntoItAreUnavailable)
  {
    writeFile("dropped.root", "maxEvents: 2",
              "p1: [stamp, pointer]",
              "outputCommands: [\"keep *\", \"drop *_stamp_*_*\"]");
    art::test::TestJob job("process_name: R source: { module_type: RootInput fileNames: [\"dropped.root\"] }");
    int events = 0;
    job.onEvent([&](art::Event const& e) {
      ++events;
      art::Handle<std::vector<int>> stamped;
      EXPECT_FALSE(e.getByLabel("stamp", stamped));
      auto const ptrs = e.getValidHandle<std::vector<art::Ptr<int>>>("pointer");
      ASSERT_EQ(ptrs->size(), 1u);
      art::Ptr<int> const& p = ptrs->front();
      EXPECT_FALSE(p.isNull());
      EXPECT_FALSE(p.isAvailable());
      try {
        (void)*p;
        ADD_FAILURE() << "a Ptr into a dropped product was dereferenced";
      }
      catch (art::Exception const& ex) {
        EXPECT_EQ(ex.categoryCode(), art::errors::ProductNotFound);
      }
    });
    job.run();
    EXPECT_EQ(events, 2);
    // The subrun and run products of the dropped label are gone too.
    TFile f("dropped.root", "READ");
    auto* t = f.Get<TTree>("SubRuns");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetBranch("int_stamp__W"), nullptr);
    EXPECT_NE(f.Get<TTree>("Events")->GetBranch("intart::Ptrs_pointer__W"), nullptr);
  }
  // ---------------------------------------------------------------- products read on first access

  /// Writes `file` with Several's products in `events` events (once per test program).
  std::string const&
  severalFile(std::string const& file = "several.root", std::size_t size = 3, int events = 2)
  {
    static std::map<std::string, std::string> written;
    auto [it, fresh] = written.emplace(file, file);
    if (fresh) {
      art::test::TestJob job("process_name: W source: { module_type: EmptyEvent maxEvents: " + std::to_string(events) +
                             " } physics: { producers: { several: { module_type: Several size: " + std::to_string(size) +
                             " } } p1: [several] } outputs: { out: { module_type: RootOutput fileName: \"" + file + "\" } }");
      job.run();
    }
    return it->second;
  }

  /// Reads `file` with Probe doing `action`, counting the source's reads per event; `output`
  /// (RootOutput keys) adds an output module.
  void
  probeFile(std::string const& file, std::string const& action, std::string const& output = "",
            std::string const& process = "R")
  {
    arttest::hookLog().clear();
    art::test::TestJob job("process_name: " + process + " services: { ReadCounter: {} } source: { module_type: RootInput fileNames: [\"" +
                           file + "\"] } physics: { analyzers: { probe: { module_type: Probe action: " + action +
                           " } } e1: [probe" + (output.empty() ? "" : ", out") + "] }" +
                           (output.empty() ? "" : " outputs: { out: { module_type: RootOutput " + output + " } }"));
    job.run();
  }

  struct LazyCase {
    char const* name;
    char const* action;
    char const* output;   // RootOutput keys, or ""
    Log probed;           // Probe's line for events 1 and 2
    int readsPerEvent;    // of the six product branches
  };

  class Lazy : public testing::TestWithParam<LazyCase> {};

  TEST_P(Lazy, ReadsOnlyWhatIsAskedFor)
  {
    auto const& c = GetParam();
    probeFile(severalFile(), c.action, c.output);
    std::string const reads = "reads " + std::to_string(c.readsPerEvent);
    EXPECT_EQ(arttest::hookLog(), (Log{c.probed[0], reads, c.probed[1], reads}));
  }

  INSTANTIATE_TEST_SUITE_P(
    Products, Lazy,
    testing::Values(
      LazyCase{"none", "none", "", {"none", "none"}, 0},
      LazyCase{"one", "one", "", {"one a:10", "one a:20"}, 1},
      LazyCase{"again", "twice", "", {"twice a:10 a:10 12", "twice a:20 a:20 22"}, 1},
      // Declared but not put: the lookup reads it and finds it absent.
      LazyCase{"unput", "unput", "", {"unput unput:-", "unput unput:-"}, 1},
      // Every vector<int> (a, b and the unput one), none of the other types; order as written.
      LazyCase{"many", "many", "", {"many a:10 b:-40503", "many a:20 b:-81006"}, 3},
      // Ptrs read back resolve into "a", which nothing had read.
      LazyCase{"ptr", "ptr", "", {"ptr 12 11 10", "ptr 22 21 20"}, 2},
      // The finder reads "a", the Assns and (for the partners) the floats.
      LazyCase{"finder", "find", "", {"find 2.500000 2.000000 1.500000", "find 3.500000 3.000000 2.500000"}, 3},
      LazyCase{"copy", "none", "fileName: \"several_copy_all.root\"", {"none", "none"}, 6},
      LazyCase{"copy_kept", "none", "fileName: \"several_copy_kept.root\" outputCommands: [\"keep *\", \"drop *_several_b_*\"]",
               {"none", "none"}, 5}),
    [](auto const& info) { return std::string(info.param.name); });

  std::string
  textRecord(std::string const& file, char const* key)
  {
    TFile f(file.c_str(), "READ");
    std::unique_ptr<TObjString> s(f.Get<TObjString>(key));
    return s ? s->GetString().Data() : "(none)";
  }

  TEST(Lazy, CopyHoldsTheSameProducts)
  {
    probeFile(severalFile(), "none", "fileName: \"several_copy.root\"");
    probeFile("several_copy.root", "dump", "", "C");
    Log const copied = arttest::hookLog();
    probeFile(severalFile(), "dump");
    EXPECT_EQ(copied, arttest::hookLog());
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_EQ(copied[0], "dump a:10 b:-40503 unput:- 1.500000 2.000000 2.500000 12 11 10 10-2.500000 11-2.000000 12-1.500000");
    EXPECT_EQ(textRecord("several_copy.root", "BranchTable"), textRecord(severalFile(), "BranchTable"));
  }

  TEST(Lazy, UnreadableProductIsAFileReadErrorWhenFirstAskedFor)
  {
    // Products too random to compress are stored as they are: find event 2's "a" (10^5 ints,
    // big-endian, starting 20 21 22 after its count) and make its count absurd.
    std::string const file = severalFile("several_damaged.root", 100000, 2);
    {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      std::string const bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::string const start("\0\0\0\x14\0\0\0\x15\0\0\0\x16", 12);
      auto const at = bytes.find(start);
      ASSERT_NE(at, std::string::npos);
      ASSERT_EQ(bytes.substr(at - 4, 4), std::string("\0\x01\x86\xa0", 4)); // 100000
      f.seekp(static_cast<std::streamoff>(at - 4));
      f.write("\x7f\xff\xff\xff", 4);
    }
    // Taking nothing reads nothing, so the job succeeds.
    probeFile(file, "none");
    EXPECT_EQ(arttest::hookLog(), (Log{"none", "reads 0", "none", "reads 0"}));
    try {
      probeFile(file, "one");
      FAIL() << "the damaged product was read";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), art::errors::FileReadError) << e.what();
      std::string const what = e.what();
      for (char const* part : {"several_damaged.root", "cannot read branch ints_several_a_W of Events entry 1"})
        EXPECT_NE(what.find(part), std::string::npos) << part << " not in " << what;
    }
  }
  /// An event file of one event whose product "ints_p__W" (a vector<int> in the branch table)
  /// is stored as a plain int (`leafList`) or as a Wrapper of another type.
  void
  writeMislabelledFile(std::string const& file, bool leafList)
  {
    art::io::registerBuiltinProducts();
    TFile f(file.c_str(), "RECREATE");
    art::BranchDescription const bd(art::InEvent, "ints", "std::vector<int>", "p", "", "W", nullptr);
    std::string const table = "Event\tints\tstd::vector<int>\tp\t\tW\t" + std::to_string(bd.productID().value()) + "\n";
    for (auto const& [key, text] : {std::pair<char const*, std::string>{"FileFormat", art::io::kFileFormat},
                                    {"ProcessHistory", "W\n"}, {"BranchTable", table}}) {
      TObjString s(text.c_str());
      f.WriteTObject(&s, key);
    }
    unsigned int run = 1, subRun = 1, event = 1;
    unsigned long long time = 0;
    bool real = false;
    int type = 0, plain = 7;
    art::Wrapper<std::vector<float>> floats(std::make_unique<std::vector<float>>(3, 1.f));
    void* address = &floats;
    for (char const* name : {"Events", "SubRuns", "Runs"}) {
      auto* t = new TTree(name, name); // owned by the file
      t->SetDirectory(&f);
      t->Branch("run", &run);
      if (std::string(name) != "Runs")
        t->Branch("subRun", &subRun);
      if (std::string(name) == "Events") {
        t->Branch("event", &event);
        t->Branch("timeValue", &time);
        t->Branch("isRealData", &real);
        t->Branch("experimentType", &type);
        if (leafList)
          t->Branch("ints_p__W", &plain);
        else
          t->Branch("ints_p__W", ROOT::IO::FindCodec(typeid(floats))->fName.c_str(), &address, 32000, 0);
      }
      else {
        t->Branch("beginTime", &time);
        t->Branch("endTime", &time);
      }
      t->Fill();
    }
    f.Write();
    f.Close();
  }

  TEST(Lazy, ProductBranchOfAnotherKindIsAFileReadErrorAtOpen)
  {
    for (bool const leafList : {true, false}) {
      std::string const file = leafList ? "mislabelled_leaf.root" : "mislabelled_class.root";
      writeMislabelledFile(file, leafList);
      try {
        probeFile(file, "none");
        ADD_FAILURE() << file << " was read";
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::FileReadError) << e.what();
        EXPECT_NE(std::string(e.what()).find(file + ": branch ints_p__W does not hold an unsplit art::Wrapper<"),
                  std::string::npos)
          << e.what();
      }
    }
  }
} // namespace
