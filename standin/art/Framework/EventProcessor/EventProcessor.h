#pragma once
// art::EventProcessor: runs one job. It builds the services, then the modules (each inside its
// current-module context), then the source, and runs the event loop:
//   beginJob; per file respondToOpenInputFile; per run sPreBeginRun, beginRun, sPostBeginRun;
//   per subrun beginSubRun; per event sPreProcessEvent, trigger paths, end paths,
//   sPostProcessEvent; endSubRun/endRun then the outputs write the subrun/run; endJob.
// Modules are destroyed in reverse order of construction, then the services.
//
// Exceptions from module hooks end the job unless services.scheduler lists their category under
// SkipEvent, FailPath or IgnoreCompletely (events only). Errors are rethrown to the caller with
// the module and the entry named; outputs are closed as they stand first.

#include "art/Framework/Core/InputSource.h"
#include "art/Framework/Core/Worker.h"
#include "art/Framework/Principal/ProductRegistry.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "fhiclcpp/ParameterSet.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace art {
  class EventProcessor {
  public:
    using SourceMaker = std::function<std::unique_ptr<InputSource>(InputSourceDescription&)>;
    struct Options {
      bool progress = true;  // "Begin processing the Nth record" messages
      bool summary = true;   // path and module summary at the end
      bool trace = false;    // one line per transition
      SourceMaker source;    // replaces the configured source (the test harness)
      /// Services added before the configured ones are built (tests, fake companion services).
      std::function<void(ServiceRegistry&)> addServices;
      /// Called for each event after the end paths, with the principal (tests inspect products).
      std::function<void(EventPrincipal const&)> onEvent;
    };

    /// Builds services, modules and the source. Configuration errors throw art::Exception
    /// (Configuration) naming the key, module or service.
    explicit EventProcessor(fhicl::ParameterSet const& config);
    EventProcessor(fhicl::ParameterSet const& config, Options options);
    ~EventProcessor();
    EventProcessor(EventProcessor const&) = delete;
    EventProcessor& operator=(EventProcessor const&) = delete;

    /// Runs the job to its end. Throws (after closing the outputs) when it fails.
    void runToCompletion();
    /// Asks the running event loop to end its input after the event in hand (a service's
    /// "quit"): the job ends as at the end of the source, outputs complete, status 0.
    static void requestStop();
    static bool& stopRequested();

    ProductRegistry& productRegistry() { return *fRegistry; }
    std::string const& processName() const { return fProcessName; }

    struct PathCounts {
      std::string name;
      std::uint64_t run = 0, passed = 0, failed = 0, error = 0;
    };
    std::uint64_t eventsTotal() const { return fEventsTotal; }
    std::uint64_t eventsPassed() const { return fEventsPassed; }
    std::uint64_t eventsSkipped() const { return fEventsSkipped; }
    std::vector<PathCounts> const& triggerPathCounts() const { return fPathCounts; }
    /// The end-of-job report (events, paths, time per module).
    void printSummary(std::ostream&) const;

  private:
    enum class Action { kRethrow, kSkipEvent, kFailPath, kIgnore };
    struct Path {
      std::string name;
      std::vector<std::size_t> workers; // indices into fWorkers
    };
    struct Selector {
      std::vector<std::pair<std::size_t, bool>> paths; // (trigger path index, wanted result)
      bool selects(std::vector<char> const& pathResults) const;
    };

    void buildServices(fhicl::ParameterSet const& services);
    void buildSchedule(fhicl::ParameterSet const& physics, fhicl::ParameterSet const& outputs);
    std::size_t makeWorker(std::string const& label, fhicl::ParameterSet const& physics,
                           fhicl::ParameterSet const& outputs);
    Selector makeSelector(fhicl::ParameterSet const& ps, std::string const& label) const;
    void buildSource(fhicl::ParameterSet const& source);
    Action actionFor(cet::exception const&) const;

    void beginRun();
    void endRun();
    void beginSubRun();
    void endSubRun();
    void processEvent();
    void openFile();
    void closeFile();
    /// Runs one worker on a transition, naming module and entry in any exception it throws.
    template <class F>
    void guarded(Worker& w, std::string const& where, F&& f);
    void closeOutputsAfterFailure();
    void progress(EventID const&);

    std::string fProcessName;
    Options fOptions;
    // Members are destroyed in reverse order: principals, source and workers before services.
    std::unique_ptr<ServiceRegistry> fServices;
    std::unique_ptr<ProductRegistry> fRegistry;
    std::vector<std::unique_ptr<Worker>> fWorkers; // construction order
    std::vector<Path> fTriggerPaths;
    std::vector<std::size_t> fEndWorkers; // unique, in end-path order
    std::vector<Selector> fSelectors;     // per worker (empty: every event)
    std::vector<std::size_t> fTriggerWorkers; // unique, in trigger-path order
    std::map<std::string, Action> fActions;
    std::unique_ptr<InputSource> fSource;
    std::unique_ptr<FileBlock> fFile;
    std::unique_ptr<RunPrincipal> fRun;
    std::unique_ptr<SubRunPrincipal> fSubRun;
    std::unique_ptr<EventPrincipal> fEvent;

    std::uint64_t fEventsTotal = 0, fEventsPassed = 0, fEventsSkipped = 0;
    std::vector<PathCounts> fPathCounts;
    std::vector<char> fWorkerState; // per event: 0 not run, 1 pass, 2 fail
    std::vector<char> fPathResults;
    bool fFailed = false;
  };
} // namespace art
