#include "art/Framework/EventProcessor/EventProcessor.h"

#include "art/Framework/Core/detail/PluginRegistry.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Utilities/detail/Logging.h"
#include "canvas/Utilities/Exception.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <new>
#include <set>
#include <sstream>

namespace art {
  namespace {
    std::string
    ordinal(std::uint64_t n)
    {
      char const* suffix = "th";
      if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1)
          suffix = "st";
        else if (n % 10 == 2)
          suffix = "nd";
        else if (n % 10 == 3)
          suffix = "rd";
      }
      return std::to_string(n) + suffix;
    }

    /// Every event up to 10, then every 10th up to 100, every 100th up to 1000, ...
    bool
    reportable(std::uint64_t n)
    {
      std::uint64_t step = 1;
      while (n > 10 * step)
        step *= 10;
      return n % step == 0;
    }

    Exception
    configurationError(std::string const& what, cet::exception const& cause)
    {
      return Exception(errors::Configuration, what, cause);
    }

    std::set<std::string> const kReservedPhysicsKeys{"producers", "filters", "analyzers", "trigger_paths",
                                                     "end_paths"};
  } // namespace

  EventProcessor::EventProcessor(fhicl::ParameterSet const& config) : EventProcessor(config, Options{}) {}

  EventProcessor::EventProcessor(fhicl::ParameterSet const& config, Options options)
    : fProcessName(config.get<std::string>("process_name", "DUMMY")), fOptions(std::move(options))
  {
    if (fProcessName.empty() || fProcessName.find('_') != std::string::npos)
      throw Exception(errors::Configuration)
        << "process_name \"" << fProcessName << "\" must be non-empty and contain no '_'\n";
    auto const services = config.get<fhicl::ParameterSet>("services", {});
    detail::configureLogging(services.get<fhicl::ParameterSet>("message", {}));
    fRegistry = std::make_unique<ProductRegistry>(fProcessName);
    buildServices(services);
    buildSchedule(config.get<fhicl::ParameterSet>("physics", {}), config.get<fhicl::ParameterSet>("outputs", {}));
    // Without a source table the job reads one empty event.
    buildSource(config.has_key("source") ? config.get<fhicl::ParameterSet>("source")
                                         : fhicl::ParameterSet::make("module_type: EmptyEvent maxEvents: 1"));
  }

  EventProcessor::~EventProcessor()
  {
    fEvent.reset();
    fSubRun.reset();
    fRun.reset();
    fSource.reset();
    while (!fWorkers.empty())
      fWorkers.pop_back(); // reverse order of construction
    fServices.reset();
  }

  // ---------------------------------------------------------------- construction

  void
  EventProcessor::buildServices(fhicl::ParameterSet const& services)
  {
    fServices = std::make_unique<ServiceRegistry>();
    if (fOptions.addServices)
      fOptions.addServices(*fServices);

    auto const scheduler = services.get<fhicl::ParameterSet>("scheduler", {});
    std::pair<char const*, Action> const lists[] = {{"SkipEvent", Action::kSkipEvent},
                                                    {"FailPath", Action::kFailPath},
                                                    {"IgnoreCompletely", Action::kIgnore},
                                                    {"Rethrow", Action::kRethrow}};
    for (auto const& [key, action] : lists)
      for (auto const& category : scheduler.get<std::vector<std::string>>(key, {}))
        fActions[category] = action;

    // The framework's own services exist in every job; TFileService writes a file only when it
    // is given a file name.
    if (detail::hasStaticService("TFileService"))
      fServices->configure("TFileService", services.get<fhicl::ParameterSet>("TFileService", {}));
    fServices->configure("RandomNumberGenerator", services.get<fhicl::ParameterSet>("RandomNumberGenerator", {}));

    static std::set<std::string> const notServices{"message", "scheduler", "user", "TFileService",
                                                   "RandomNumberGenerator", "floating_point_control"};
    auto configureTable = [&](fhicl::ParameterSet const& table) {
      for (auto const& name : table.get_pset_names())
        if (!notServices.count(name))
          fServices->configure(name, table.get<fhicl::ParameterSet>(name));
    };
    configureTable(services);
    configureTable(services.get<fhicl::ParameterSet>("user", {}));

    try {
      fServices->buildAll();
    }
    catch (cet::exception const& e) {
      throw configurationError("Constructing the services failed.", e);
    }
  }

  std::size_t
  EventProcessor::makeWorker(std::string const& label, fhicl::ParameterSet const& physics,
                             fhicl::ParameterSet const& outputs)
  {
    for (std::size_t i = 0; i < fWorkers.size(); ++i)
      if (fWorkers[i]->label() == label)
        return i;

    struct Section {
      fhicl::ParameterSet const& table;
      char const* key;
      ModuleType type;
    } const sections[] = {{physics, "producers", ModuleType::PRODUCER},
                          {physics, "filters", ModuleType::FILTER},
                          {physics, "analyzers", ModuleType::ANALYZER},
                          {outputs, nullptr, ModuleType::OUTPUT}};
    std::optional<fhicl::ParameterSet> ps;
    ModuleType expected = ModuleType::NON_ART;
    for (auto const& s : sections) {
      auto const table = s.key ? s.table.get<fhicl::ParameterSet>(s.key, {}) : s.table;
      if (table.is_key_to_table(label)) {
        if (ps)
          throw Exception(errors::Configuration)
            << "Module label \"" << label << "\" is configured in more than one of physics.producers, "
            << "physics.filters, physics.analyzers and outputs\n";
        ps = table.get<fhicl::ParameterSet>(label);
        expected = s.type;
      }
    }
    if (!ps)
      throw Exception(errors::Configuration)
        << "Module label \"" << label
        << "\" is on a path but is not configured in physics.producers, physics.filters, "
           "physics.analyzers or outputs\n";

    std::string type;
    if (!ps->get_if_present("module_type", type))
      throw Exception(errors::Configuration) << "Module \"" << label << "\" has no module_type\n";
    ps->put_or_replace("module_label", label);
    ModuleDescription const md(label, type, fProcessName);
    auto const factory = detail::findModule(type); // a missing plug-in names the places searched
    if (factory.type != expected)
      throw Exception(errors::Configuration)
        << "Module " << label << " of type " << type << " is a " << to_string(factory.type)
        << " but is configured under " << (expected == ModuleType::OUTPUT ? "outputs" : "physics")
        << " as a " << to_string(expected) << '\n';
    std::unique_ptr<Worker> worker;
    try {
      worker.reset(factory.make(*ps, md));
      worker->module().declaredProducts().registerAll(*fRegistry, label, fProcessName);
    }
    catch (cet::exception const& e) {
      throw configurationError("Constructing module " + type + "/" + label + " failed.", e);
    }
    catch (std::exception const& e) {
      throw Exception(errors::Configuration)
        << "Constructing module " << type << "/" << label << " failed: " << e.what() << '\n';
    }
    fWorkers.push_back(std::move(worker));
    fSelectors.push_back(makeSelector(*ps, label));
    return fWorkers.size() - 1;
  }

  EventProcessor::Selector
  EventProcessor::makeSelector(fhicl::ParameterSet const& ps, std::string const& label) const
  {
    Selector sel;
    std::vector<std::string> names;
    if (ps.is_key_to_table("SelectEvents"))
      names = ps.get<std::vector<std::string>>("SelectEvents.SelectEvents", {});
    else
      names = ps.get<std::vector<std::string>>("SelectEvents", {});
    for (auto name : names) {
      bool wanted = true;
      if (!name.empty() && name[0] == '!') {
        wanted = false;
        name.erase(0, 1);
      }
      auto const it = std::find_if(fTriggerPaths.begin(), fTriggerPaths.end(),
                                   [&](Path const& p) { return p.name == name; });
      if (it == fTriggerPaths.end())
        throw Exception(errors::Configuration)
          << "Module " << label << ": SelectEvents names \"" << name << "\", which is not a trigger path\n";
      sel.paths.emplace_back(static_cast<std::size_t>(it - fTriggerPaths.begin()), wanted);
    }
    return sel;
  }

  bool
  EventProcessor::Selector::selects(std::vector<char> const& results) const
  {
    if (paths.empty())
      return true;
    for (auto const& [index, wanted] : paths)
      if ((results[index] != 0) == wanted)
        return true;
    return false;
  }

  void
  EventProcessor::buildSchedule(fhicl::ParameterSet const& physics, fhicl::ParameterSet const& outputs)
  {
    auto kindOf = [&](std::string const& label) {
      for (char const* k : {"producers", "filters"})
        if (physics.get<fhicl::ParameterSet>(k, {}).is_key_to_table(label))
          return 't';
      if (physics.get<fhicl::ParameterSet>("analyzers", {}).is_key_to_table(label) ||
          outputs.is_key_to_table(label))
        return 'e';
      throw Exception(errors::Configuration)
        << "Module label \"" << label
        << "\" is on a path but is not configured in physics.producers, physics.filters, "
           "physics.analyzers or outputs\n";
    };

    std::vector<std::string> triggerNames, endNames;
    bool const haveTrigger = physics.has_key("trigger_paths");
    bool const haveEnd = physics.has_key("end_paths");
    if (haveTrigger)
      triggerNames = physics.get<std::vector<std::string>>("trigger_paths");
    if (haveEnd)
      endNames = physics.get<std::vector<std::string>>("end_paths");
    for (auto const& name : physics.get_names()) {
      if (kReservedPhysicsKeys.count(name) || !physics.is_key_to_sequence(name))
        continue;
      auto const labels = physics.get<std::vector<std::string>>(name);
      bool trigger = false, end = false;
      for (auto const& l : labels)
        (kindOf(l) == 't' ? trigger : end) = true;
      if (trigger && end)
        throw Exception(errors::Configuration)
          << "Path \"" << name
          << "\" mixes producers/filters with analyzers/outputs; put them on a trigger path and an end path\n";
      if (!haveTrigger && trigger)
        triggerNames.push_back(name);
      if (!haveEnd && end)
        endNames.push_back(name);
    }

    std::vector<std::size_t> seen;
    for (auto const& name : triggerNames) {
      if (!physics.is_key_to_sequence(name))
        throw Exception(errors::Configuration) << "trigger_paths names \"" << name << "\", which is not a path in physics\n";
      Path p{name, {}};
      for (auto const& l : physics.get<std::vector<std::string>>(name)) {
        if (kindOf(l) != 't')
          throw Exception(errors::Configuration)
            << "Trigger path \"" << name << "\" holds \"" << l << "\", which is not a producer or filter\n";
        p.workers.push_back(makeWorker(l, physics, outputs));
        if (std::find(seen.begin(), seen.end(), p.workers.back()) == seen.end())
          seen.push_back(p.workers.back());
      }
      fTriggerPaths.push_back(std::move(p));
      fPathCounts.push_back(PathCounts{name});
    }
    fTriggerWorkers = seen;
    for (auto const& name : endNames) {
      if (!physics.is_key_to_sequence(name))
        throw Exception(errors::Configuration) << "end_paths names \"" << name << "\", which is not a path in physics\n";
      for (auto const& l : physics.get<std::vector<std::string>>(name)) {
        if (kindOf(l) != 'e')
          throw Exception(errors::Configuration)
            << "End path \"" << name << "\" holds \"" << l << "\", which is not an analyzer or output\n";
        auto const w = makeWorker(l, physics, outputs);
        if (std::find(fEndWorkers.begin(), fEndWorkers.end(), w) == fEndWorkers.end())
          fEndWorkers.push_back(w);
      }
    }
    // Without any end path, every output module runs.
    if (endNames.empty())
      for (auto const& l : outputs.get_pset_names())
        fEndWorkers.push_back(makeWorker(l, physics, outputs));
    fWorkerState.assign(fWorkers.size(), 0);
    fPathResults.assign(fTriggerPaths.size(), 0);
  }

  void
  EventProcessor::buildSource(fhicl::ParameterSet const& source)
  {
    std::string const type = source.get<std::string>("module_type", "EmptyEvent");
    InputSourceDescription desc(ModuleDescription("source", type, fProcessName), *fRegistry);
    detail::ScopedModuleContext ctx(&desc.moduleDescription);
    try {
      if (fOptions.source)
        fSource = fOptions.source(desc);
      else {
        auto ps = source;
        ps.put_or_replace("module_label", std::string("source"));
        fSource = detail::findSource(type)(ps, desc);
      }
    }
    catch (cet::exception const& e) {
      if (auto const* ae = dynamic_cast<Exception const*>(&e);
          ae && (ae->categoryCode() == errors::FileOpenError || ae->categoryCode() == errors::FileReadError))
        throw;
      throw configurationError("Constructing the source " + type + " failed.", e);
    }
  }

  EventProcessor::Action
  EventProcessor::actionFor(cet::exception const& e) const
  {
    // The exception's own category decides; a wrapped cause's category counts too.
    for (auto const& category : e.history())
      if (auto const it = fActions.find(category); it != fActions.end())
        return it->second;
    return Action::kRethrow;
  }

  // ---------------------------------------------------------------- the loop

  template <class F>
  void
  EventProcessor::guarded(Worker& w, std::string const& where, F&& f)
  {
    std::string const context = "The above exception was thrown while processing module " +
                                w.description().moduleName() + "/" + w.label() + " " + where +
                                (fFile ? " (input file " + fFile->fileName() + ")" : std::string{});
    try {
      f();
    }
    catch (cet::exception& e) {
      e << context << '\n';
      throw;
    }
    catch (std::bad_alloc const&) {
      throw Exception(errors::BadAlloc) << "A std::bad_alloc was thrown.\n" << context << '\n';
    }
    catch (std::exception const& e) {
      throw Exception(errors::StdException) << "A std::exception was thrown: " << e.what() << '\n'
                                            << context << '\n';
    }
    catch (...) {
      throw Exception(errors::Unknown) << "An exception of unknown type was thrown.\n" << context << '\n';
    }
  }

  bool&
  EventProcessor::stopRequested()
  {
    static bool requested = false;
    return requested;
  }

  void
  EventProcessor::requestStop()
  {
    stopRequested() = true;
  }

  void
  EventProcessor::runToCompletion()
  {
    try {
      fSource->beginJob();
      for (auto& w : fWorkers)
        guarded(*w, "in beginJob", [&] { w->beginJob(); });
      fServices->activityRegistry().sPostBeginJob.invoke();
      std::vector<Worker*> workers;
      for (auto& w : fWorkers)
        workers.push_back(w.get());
      fServices->activityRegistry().sPostBeginJobWorkers.invoke(fSource.get(), workers);
      stopRequested() = false;
      while (true) {
        // A service's stop request ends the input as the end of the source does.
        if (stopRequested())
          break;
        auto const item = fSource->nextItemType();
        if (item == InputSource::IsStop)
          break;
        switch (item) {
          case InputSource::IsFile:
            closeFile();
            openFile();
            break;
          case InputSource::IsRun:
            endSubRun();
            endRun();
            fRun = fSource->readRun();
            beginRun();
            break;
          case InputSource::IsSubRun:
            endSubRun();
            if (!fRun)
              throw Exception(errors::LogicError) << "The source announced a subrun outside any run\n";
            fSubRun = fSource->readSubRun(*fRun);
            fSubRun->setRunPrincipal(fRun.get());
            beginSubRun();
            break;
          case InputSource::IsEvent:
            if (!fSubRun)
              throw Exception(errors::LogicError) << "The source announced an event outside any subrun\n";
            fEvent = fSource->readEvent(*fSubRun);
            fEvent->setSubRunPrincipal(fSubRun.get());
            processEvent();
            fEvent.reset(); // products are freed once the event has been written
            break;
          case InputSource::IsStop:
            break;
        }
      }
      endSubRun();
      endRun();
      closeFile();
      fServices->activityRegistry().sPreEndJob.invoke();
      for (auto& w : fWorkers)
        guarded(*w, "in endJob", [&] { w->endJob(); });
      fSource->endJob();
      fServices->activityRegistry().sPostEndJob.invoke();
    }
    catch (...) {
      fFailed = true;
      detail::setCurrentProductGetter(nullptr);
      closeOutputsAfterFailure();
      if (fOptions.summary)
        printSummary(std::cerr);
      throw;
    }
    if (fOptions.summary)
      printSummary(std::cerr);
  }

  void
  EventProcessor::openFile()
  {
    fFile = fSource->readFile();
    if (fOptions.trace)
      std::cerr << "++ open input file " << fFile->fileName() << '\n';
    for (auto& w : fWorkers)
      guarded(*w, "in respondToOpenInputFile", [&] { w->respondToOpenInputFile(*fFile); });
  }

  void
  EventProcessor::closeFile()
  {
    if (!fFile)
      return;
    if (fOptions.trace)
      std::cerr << "++ close input file " << fFile->fileName() << '\n';
    for (auto& w : fWorkers)
      guarded(*w, "in respondToCloseInputFile", [&] { w->respondToCloseInputFile(*fFile); });
    fSource->closeFile();
    fFile.reset();
  }

  void
  EventProcessor::beginRun()
  {
    std::ostringstream where;
    where << "in beginRun " << fRun->id();
    if (fOptions.trace)
      std::cerr << "++ begin " << fRun->id() << '\n';
    detail::setCurrentProductGetter(fRun.get());
    Run const view(*fRun, nullptr);
    fServices->activityRegistry().sPreBeginRun.invoke(view);
    for (auto& w : fWorkers)
      guarded(*w, where.str(), [&] { w->beginRun(*fRun); });
    fServices->activityRegistry().sPostBeginRun.invoke(view);
  }

  void
  EventProcessor::endRun()
  {
    if (!fRun)
      return;
    std::ostringstream where;
    where << "in endRun " << fRun->id();
    if (fOptions.trace)
      std::cerr << "++ end " << fRun->id() << '\n';
    detail::setCurrentProductGetter(fRun.get());
    for (auto& w : fWorkers)
      guarded(*w, where.str(), [&] { w->endRun(*fRun); });
    fServices->activityRegistry().sPostEndRun.invoke(Run(*fRun, nullptr));
    for (auto i : fEndWorkers)
      if (fWorkers[i]->moduleType() == ModuleType::OUTPUT)
        guarded(*fWorkers[i], where.str(), [&] { fWorkers[i]->writeRun(*fRun); });
    detail::setCurrentProductGetter(nullptr);
    fRun.reset();
  }

  void
  EventProcessor::beginSubRun()
  {
    std::ostringstream where;
    where << "in beginSubRun " << fSubRun->id();
    if (fOptions.trace)
      std::cerr << "++ begin " << fSubRun->id() << '\n';
    detail::setCurrentProductGetter(fSubRun.get());
    SubRun const view(*fSubRun, nullptr);
    fServices->activityRegistry().sPreBeginSubRun.invoke(view);
    for (auto& w : fWorkers)
      guarded(*w, where.str(), [&] { w->beginSubRun(*fSubRun); });
    fServices->activityRegistry().sPostBeginSubRun.invoke(view);
  }

  void
  EventProcessor::endSubRun()
  {
    if (!fSubRun)
      return;
    std::ostringstream where;
    where << "in endSubRun " << fSubRun->id();
    if (fOptions.trace)
      std::cerr << "++ end " << fSubRun->id() << '\n';
    detail::setCurrentProductGetter(fSubRun.get());
    for (auto& w : fWorkers)
      guarded(*w, where.str(), [&] { w->endSubRun(*fSubRun); });
    for (auto i : fEndWorkers)
      if (fWorkers[i]->moduleType() == ModuleType::OUTPUT)
        guarded(*fWorkers[i], where.str(), [&] { fWorkers[i]->writeSubRun(*fSubRun); });
    detail::setCurrentProductGetter(fRun.get());
    fSubRun.reset();
  }

  void
  EventProcessor::progress(EventID const& id)
  {
    ++fEventsTotal;
    if (fOptions.progress && reportable(fEventsTotal)) {
      std::ostringstream os;
      os << "Begin processing the " << ordinal(fEventsTotal) << " record. " << id;
      detail::reportProgress(os.str());
    }
  }

  void
  EventProcessor::processEvent()
  {
    EventPrincipal& ep = *fEvent;
    progress(ep.id());
    detail::setCurrentProductGetter(&ep);
    ActivityRegistry& activities = fServices->activityRegistry();
    {
      Event const view(ep, nullptr);
      activities.sPreProcessEvent.invoke(view);
    }
    std::fill(fWorkerState.begin(), fWorkerState.end(), 0);
    auto where = [&ep] {
      std::ostringstream os;
      os << ep.id();
      return os.str();
    };

    bool skipped = false;
    bool anyPassed = fTriggerPaths.empty();
    for (std::size_t p = 0; p < fTriggerPaths.size() && !skipped; ++p) {
      bool pathPassed = true;
      bool pathError = false;
      for (std::size_t wi : fTriggerPaths[p].workers) {
        char& state = fWorkerState[wi];
        if (state == 0) {
          try {
            state = fWorkers[wi]->processEvent(ep) ? 1 : 2;
          }
          catch (cet::exception const& e) {
            switch (actionFor(e)) {
              case Action::kSkipEvent:
                skipped = true;
                break;
              case Action::kFailPath:
                state = 2;
                pathError = true;
                break;
              case Action::kIgnore:
                state = 1;
                break;
              case Action::kRethrow:
                guarded(*fWorkers[wi], where(), [] { throw; });
            }
          }
          catch (...) {
            guarded(*fWorkers[wi], where(), [] { throw; });
          }
          if (skipped)
            break;
        }
        if (state == 2) {
          pathPassed = false;
          break;
        }
      }
      if (skipped)
        break;
      fPathResults[p] = pathPassed;
      auto& counts = fPathCounts[p];
      ++counts.run;
      ++(pathPassed ? counts.passed : counts.failed);
      counts.error += pathError;
      anyPassed = anyPassed || pathPassed;
    }

    if (skipped) {
      ++fEventsSkipped;
      std::ostringstream os;
      os << "Skipping " << ep.id() << ": an exception of a category listed in services.scheduler.SkipEvent was thrown";
      detail::logWarning("SkipEvent", os.str());
    }
    else {
      fEventsPassed += anyPassed;
      for (std::size_t wi : fEndWorkers) {
        if (!fSelectors[wi].selects(fPathResults))
          continue;
        Worker& w = *fWorkers[wi];
        try {
          if (w.moduleType() == ModuleType::OUTPUT)
            w.writeEvent(ep);
          else
            w.processEvent(ep);
        }
        catch (cet::exception const& e) {
          auto const action = actionFor(e);
          if (action == Action::kRethrow)
            guarded(w, where(), [] { throw; });
          if (action == Action::kSkipEvent)
            break;
        }
        catch (...) {
          guarded(w, where(), [] { throw; });
        }
      }
      if (fOptions.onEvent)
        fOptions.onEvent(ep);
    }
    Event const view(ep, nullptr);
    activities.sPostProcessEvent.invoke(view);
    detail::setCurrentProductGetter(fSubRun.get());
  }

  void
  EventProcessor::closeOutputsAfterFailure()
  {
    for (auto& w : fWorkers)
      if (w->moduleType() == ModuleType::OUTPUT) {
        try {
          w->closeAfterFailure();
        }
        catch (std::exception const& e) {
          std::cerr << "While closing output module " << w->label() << " after a failure: " << e.what() << '\n';
        }
      }
  }

  void
  EventProcessor::printSummary(std::ostream& os) const
  {
    os << "\nTrigReport ---------- Event summary -------------\n"
       << "TrigReport Events total = " << fEventsTotal << " passed = " << fEventsPassed
       << " failed = " << (fEventsTotal - fEventsPassed - fEventsSkipped) << " skipped = " << fEventsSkipped
       << '\n';
    if (!fPathCounts.empty()) {
      os << "TrigReport ---------- Path summary ------------\n"
         << "TrigReport " << std::setw(10) << "Run" << std::setw(10) << "Passed" << std::setw(10) << "Failed"
         << std::setw(10) << "Error" << " Name\n";
      for (auto const& p : fPathCounts)
        os << "TrigReport " << std::setw(10) << p.run << std::setw(10) << p.passed << std::setw(10) << p.failed
           << std::setw(10) << p.error << ' ' << p.name << '\n';
    }
    os << "TimeReport ---------- Module summary ---[real seconds]----\n"
       << "TimeReport " << std::setw(10) << "Calls" << std::setw(14) << "Per call" << std::setw(14) << "Total"
       << " Module\n";
    for (auto const& w : fWorkers) {
      double const total = w->eventSeconds();
      double const per = w->eventCalls() ? total / static_cast<double>(w->eventCalls()) : 0.;
      os << "TimeReport " << std::setw(10) << w->eventCalls() << std::setw(14) << std::setprecision(4) << per
         << std::setw(14) << total << ' ' << w->description().moduleName() << '/' << w->label() << '\n';
    }
  }
} // namespace art
